// libFuzzer target for the previous launcher's settings.txt: a game folder comes only from UTF-8 text, on one
// line, never empty, and without separators at its end but for a root's.
#define FUZZ_TARGET "settings_txt_fuzz"
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/names.h"
#include "core/site.h"
#include "core/text.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspire;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto previous = parse_previous_settings(input);
    (void)parse_previous_windowed(input);
    if (!previous) return 0;
    FUZZ_CHECK(is_valid_utf8(input));
    FUZZ_CHECK(!previous->game_dir.empty());
    FUZZ_CHECK(previous->game_dir.find('\n') == std::string::npos);
    const auto folder = path_from_utf8(previous->game_dir);
    FUZZ_CHECK(trimmed_folder(folder) == folder);
    return 0;
}
