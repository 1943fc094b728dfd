// The user's profile folders and the folder of the running executable.
#pragma once

#include <filesystem>
#include <optional>

namespace larkspire::platform {

// APPDATA. Elsewhere than Windows: $XDG_CONFIG_HOME, else ~/.config.
std::optional<std::filesystem::path> roaming_profile_folder();

// LOCALAPPDATA. Elsewhere than Windows: $XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> local_profile_folder();

// The folder that holds the running executable.
std::optional<std::filesystem::path> executable_folder();

}  // namespace larkspire::platform
