// libFuzzer target for realms.json: whatever list it reads is written and read back the same.
#define FUZZ_TARGET "realms_fuzz"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/realms.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspire;
    const RealmList list = parse_realms_json(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string text = realms_json_text(list);
    FUZZ_CHECK(parse_realms_json(text) == list);
    FUZZ_CHECK(realms_json_text(parse_realms_json(text)) == text);
    return 0;
}
