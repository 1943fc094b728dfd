#include "platform/known_folders.h"

#include <system_error>

#include "core/names.h"
#include "platform/environment.h"

namespace larkspire::platform {

namespace {

// The Windows variable when someone set it (as under Wine), else the XDG folder, else its default under HOME.
std::optional<std::filesystem::path> profile_folder(const char* windows_name, const char* xdg_name,
                                                    const char* home_relative) {
    if (auto value = environment_variable(windows_name); value && !value->empty()) return path_from_utf8(*value);
    // XDG says a relative value is invalid and must be ignored.
    if (auto value = environment_variable(xdg_name); value && !value->empty() && value->front() == '/')
        return path_from_utf8(*value);
    if (auto home = environment_variable("HOME"); home && !home->empty())
        return path_from_utf8(*home) / home_relative;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> roaming_profile_folder() {
    return profile_folder("APPDATA", "XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> local_profile_folder() {
    return profile_folder("LOCALAPPDATA", "XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> executable_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe.parent_path();
}

}  // namespace larkspire::platform
