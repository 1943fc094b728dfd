// SGD2FreeResolution.json: its list of in-game resolutions and the chosen one, changed in the file's own style.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

struct FreeResRead {
    std::vector<std::string> resolutions;  // the list's strings, in order
    std::optional<std::size_t> mode;       // "Ingame Resolution Mode", when it names an element
    std::optional<std::string> current;    // that element, when it is a string
};

std::expected<FreeResRead, std::string> read_freeres(std::string_view text);

// The whole file again with the mode set to the chosen resolution, keeping indentation, line ends, the
// byte-order mark, the final newline and the members' order.
std::expected<std::string, std::string> set_freeres(std::string_view text, std::string_view chosen);

// "1280 X 720" and "1280x720" compare equal: white space removed, ASCII letters lowered.
std::string normalise_resolution(std::string_view text);

}  // namespace larkspire
