// Which mod sets the game's resolution, its list of sizes, the chosen one, and the window that fits the screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini.h"

namespace larkspire {

enum class ResolutionMechanism { FreeRes, ResolutionDll };

struct ScreenSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ScreenSize&) const = default;
};

// The resolution plugin a game folder uses, from its D2Mod.ini's text (when it has one) and whether a
// Resolution.dll is there.
ResolutionMechanism choose_mechanism(const std::optional<std::string>& d2mod_ini, bool resolution_dll_there);

// "1280x720" leniently: leading white space, a sign, digits, "x", digits; anything after is ignored.
std::optional<ScreenSize> parse_size(std::string_view text);

// Resolution.ini's sizes in range (or the built-in ones), 800x600 first, at most 32.
std::vector<ScreenSize> resolution_list(const std::optional<std::string>& resolution_ini);

// The entry the page starts on, from ResolutionSaved.txt's (or ResolutionChoice.txt's) text.
std::size_t chosen_resolution_entry(const std::vector<ScreenSize>& list, const std::optional<std::string>& saved);

// The window for a game size on a work area: the game's shape, at most 90% of the area either way.
ScreenSize fit_to_work_area(ScreenSize size, std::int64_t work_width, std::int64_t work_height);

std::string size_text(ScreenSize size);

// The keys of d2gl.ini's Screen section that the display choice writes: the video page offers them only through
// that choice, so a row of its own can never say otherwise.
bool is_screen_choice_key(std::string_view section, std::string_view key);

// Writes the display choice into d2gl.ini's Screen section: full screen, or a window for the current resolution
// ("1280x720" when it does not read) fitted to the work area.
void apply_screen_choices(IniDocument& d2gl, bool windowed, std::string_view current_resolution,
                          std::int64_t work_width, std::int64_t work_height);

}  // namespace larkspire
