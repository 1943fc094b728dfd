// Which realm this build serves (the site slot, or LARKSPIRE_SITE) and where the launcher keeps its files.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace larkspire {

inline constexpr std::size_t SITE_MARKER_SIZE = 20;
inline constexpr std::size_t SITE_FIELD_SIZE = 240;
inline constexpr std::size_t SITE_SLOT_SIZE = SITE_MARKER_SIZE + SITE_FIELD_SIZE;

using SiteSlot = std::array<unsigned char, SITE_SLOT_SIZE>;

// The slot as it stands in this executable's file right now (read byte by byte, never folded by the compiler).
SiteSlot read_site_slot();

// A site address from a 20-byte prefix and the address text after it, or nothing.
std::optional<std::string> parse_site_field(const unsigned char* data, std::size_t length);

// The slot first; the environment's address only when the slot holds none.
std::optional<std::string> resolve_site_from(const SiteSlot& slot, const std::optional<std::string>& env_site);

// The last component of the launcher folder for a site: host and port with other characters made "_".
std::string site_folder_key(std::string_view site);

// The previous launcher's simpler key: the host alone, or "local".
std::string previous_site_key(std::string_view site);

struct PreviousSettings {
    std::string game_dir;
    bool windowed = false;
};

// A settings.txt text's game folder and window choice (its first game_dir= and windowed= lines); nothing without a
// game folder. Text that is not UTF-8 counts as empty.
std::optional<PreviousSettings> parse_previous_settings(std::string_view text);
bool parse_previous_windowed(std::string_view text);

// What the previous launcher's settings.txt text says; else the folder this launcher runs from, when the caller
// found a Game.exe there.
std::optional<PreviousSettings> previous_settings(std::string_view settings_text,
                                                  const std::optional<std::filesystem::path>& game_beside);

// The two lines shown on the "LAUNCHER" screen when start-up cannot go on.
struct StartupFailure {
    std::string title;
    std::string line;
};
StartupFailure no_site_failure();
StartupFailure no_folder_failure();

}  // namespace larkspire
