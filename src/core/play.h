// The rules of Play that need no system: the gateway list the game reads, the command that starts the game,
// the sentences for what went wrong, and the names of Windows' compatibility settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/manifest.h"

namespace larkspire {

// REG_MULTI_SZ bytes (UTF-16LE lines, each ended by a NUL, and one more NUL) to lines and back.
std::vector<std::string> multi_sz_lines(std::string_view bytes);
std::string multi_sz_bytes(const std::vector<std::string>& lines);

// The gateway list with the realm in it and as the default; the lines as given when they already say so.
std::vector<std::string> gateway_lines_with(const std::vector<std::string>& existing, std::string_view address,
                                            std::string_view display_name);

// Whether the game, reading these lines, reaches the realm: at the default, only by picking another entry
// (its name), or not at all.
struct GatewayReach {
    enum class Kind : std::uint8_t { AtDefault, Elsewhere, Unknown };
    Kind kind = Kind::Unknown;
    std::string name;  // Elsewhere
};
GatewayReach gateway_reach(const std::vector<std::string>& lines, std::string_view address);

struct LaunchCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path folder;
    std::vector<std::pair<std::string, std::string>> environment;  // changes to the inherited environment
};

// The words of the start arguments: spaces and tabs part them, double quotes group them and are dropped.
std::vector<std::string> split_start_arguments(std::string_view args);

LaunchCommand launch_command(const StartCommand& start, bool windowed, bool has_renderer_wrapper,
                             const std::filesystem::path& game_folder);

// A phrase for a Windows error that stopped the game from starting, or nothing.
std::optional<std::string_view> start_error_text(std::uint32_t code);
std::string start_failure_text(std::uint32_t code);

// "Windows would not let the launcher write {} to the registry." with the names joined as a sentence does.
std::string registry_failure_text(const std::vector<std::string>& names, std::string_view keeper = "Windows");

// The descriptions of one compatibility value's tokens, as the Compatibility tab names them.
std::vector<std::string> compatibility_descriptions(std::string_view value);

// Seconds between polls of the site from LARKSPIRE_TRAY_POLL's text: 300 unless a whole number of 5 or more.
// A number larger than MAX_POLL_SECONDS (however many digits) is that: a clock time plus it never overflows.
std::uint64_t poll_interval(const std::optional<std::string>& text);
inline constexpr std::uint64_t MAX_POLL_SECONDS = 1'000'000'000;  // about 31 years

// Where a player makes an account on the realm's site.
std::string account_page(std::string_view site);

}  // namespace larkspire
