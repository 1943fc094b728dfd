// libFuzzer target for Resolution.dll's files: whatever Resolution.ini holds, the list starts at 800x600, has at
// most 32 sizes, and the saved choice always names one of them.
#define FUZZ_TARGET "resolution_fuzz"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/resolution.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspire;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto list = resolution_list(input);
    FUZZ_CHECK(!list.empty());
    FUZZ_CHECK(list.size() <= 32);
    FUZZ_CHECK(size_text(list.front()) == "800x600");
    for (const ScreenSize& each : list) {
        FUZZ_CHECK(parse_size(size_text(each)) == each);
    }
    FUZZ_CHECK(chosen_resolution_entry(list, input) < list.size());
    (void)parse_size(input);
    return 0;
}
