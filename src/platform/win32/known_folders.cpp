#include "platform/known_folders.h"

#include <windows.h>

#include <string>

#include "core/names.h"
#include "platform/environment.h"

namespace larkspire::platform {

std::optional<std::filesystem::path> roaming_profile_folder() {
    auto value = environment_variable("APPDATA");
    if (!value || value->empty()) return std::nullopt;
    return path_from_utf8(*value);
}

std::optional<std::filesystem::path> local_profile_folder() {
    auto value = environment_variable("LOCALAPPDATA");
    if (!value || value->empty()) return std::nullopt;
    return path_from_utf8(*value);
}

std::optional<std::filesystem::path> executable_folder() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0) return std::nullopt;
        if (got < buffer.size()) {
            buffer.resize(got);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace larkspire::platform
