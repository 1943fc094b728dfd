// libFuzzer target for the art cache's index.txt: whatever it reads is written and read back the same.
#define FUZZ_TARGET "art_index_fuzz"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/art.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspire;
    const ArtIndex index = parse_art_index(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string text = art_index_text(index);
    FUZZ_CHECK(parse_art_index(text) == index);
    FUZZ_CHECK(art_index_text(parse_art_index(text)) == text);
    return 0;
}
