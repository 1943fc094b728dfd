// The rules of an install: which files a copy leaves out, the folder it suggests, and which targets it refuses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace larkspire {

enum class InstallMode : std::uint8_t {
    Copy = 1,          // a clean 1.10f folder copied into a new folder
    InPlace = 2,       // a folder used as it is
    FromPrevious = 3,  // the previous launcher's game copied into a new folder
};

// Why a file (relative path, "/" between parts) stays out of a copy, or nothing when it is copied.
std::optional<std::string_view> copy_skip_reason(std::string_view relative, InstallMode mode);

struct TargetChoice {
    std::optional<std::filesystem::path> source;  // the folder the install starts from, once chosen
    bool in_place = false;                        // mode 2, with no previous-launcher copy
    std::optional<std::filesystem::path> picked;  // the player's own target
    std::string realm_folder;                     // folder_name of the realm's display name
    std::optional<std::string> local_app_data;    // LOCALAPPDATA, when set
};

// The folder the install page suggests for the realm's copy of the game, or nothing.
std::optional<std::filesystem::path> default_target(const TargetChoice& choice);

// Whether either folder lies inside the other (or they are the same), letters compared in any ASCII case.
bool folders_nest(const std::filesystem::path& a, const std::filesystem::path& b);

// The same folder, letters compared in any ASCII case and trailing separators ignored.
bool same_folder(std::string_view a, std::string_view b);

inline constexpr std::uint64_t INSTALL_HEADROOM = 1073741824;  // room for the realm's files beside the copy

}  // namespace larkspire
