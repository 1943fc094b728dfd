// libFuzzer target for the launcher's state file: whatever it reads, writing that and reading it back gives the
// same state, and the text written is written again unchanged.
#define FUZZ_TARGET "state_fuzz"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/state.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspire;
    const LauncherState state = parse_state(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string text = state_text(state);
    const LauncherState again = parse_state(text);
    FUZZ_CHECK(again == state);
    FUZZ_CHECK(state_text(again) == text);
    return 0;
}
