// Where the end-to-end tests find the Windows programs: LARKSPIRE_WINDOWS_BUILD when it is set, else the build
// folder beside this one that the build was configured with (build/windows beside build/default, wherever build
// is). A test that needs them and finds none says where it looked.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace larkspire::testing {

inline std::filesystem::path windows_build() {
    if (const char* chosen = std::getenv("LARKSPIRE_WINDOWS_BUILD"); chosen && *chosen) return chosen;
    return LARKSPIRE_WINDOWS_BUILD;
}

// Why a test that needs this Windows file skips, or empty when it is there.
inline std::string without_windows_build(const std::filesystem::path& relative) {
    const auto file = windows_build() / relative;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return {};
    return "the Windows build is not there (no " + file.string() +
           "): run scripts/build windows, or set LARKSPIRE_WINDOWS_BUILD to its folder";
}

}  // namespace larkspire::testing
