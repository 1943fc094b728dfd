// One realm's state that survives restarts: settings.json in its launcher folder.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace larkspire {

struct LauncherState {
    std::string game_dir;
    bool in_place = false;
    bool windowed = false;
    bool installed = false;
    std::map<std::string, std::string> realm_seen;  // relative path key -> manifest SHA-256
    std::map<std::string, std::string> written;     // full path key -> SHA-256 of what the launcher left there
    std::optional<std::string> last_manifest;
    std::string copying_to;
    std::string excluded;
    std::optional<bool> played;
    std::map<std::string, nlohmann::json> kept;     // keys another build wrote, given back unchanged

    bool operator==(const LauncherState&) const = default;
};

// The state a text holds; a damaged text (syntax, a wrong type, a key twice) gives the defaults.
LauncherState parse_state(std::string_view text);

// The text of settings.json: two-space JSON, the known keys in their order, then the kept ones by key.
std::string state_text(const LauncherState& state);

inline constexpr std::string_view STATE_FILE = "settings.json";

}  // namespace larkspire
