// What the game will run with, as Play sets it up and the logs report it: its renderer wrapper, the
// compatibility settings Windows gives its programs, and the registry keys Play writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/registry.h"

namespace larkspire {

// A REG_DWORD's value, from its four bytes in either order.
std::uint32_t dword_of(const platform::RegistryData& data, bool big_endian);

// Whether the game folder has a renderer wrapper (glide3x.dll or ddraw.dll), which draws the window itself.
bool has_renderer_wrapper(const std::filesystem::path& game_folder, platform::FileSystem& fs);

// The compatibility settings Windows applies to these programs of the game folder, in the words of the
// Compatibility tab; both hives, duplicates kept.
std::vector<std::string> compatibility_settings(platform::Registry& registry, const std::filesystem::path& game_folder,
                                                const std::vector<std::string>& programs);

// Registry keys Play writes, for the tests and the log report.
inline constexpr std::string_view DIABLO_KEY = "Software\\Blizzard Entertainment\\Diablo II";
inline constexpr std::string_view VIDEO_KEY = "Software\\Blizzard Entertainment\\Diablo II\\VideoConfig";
inline constexpr std::string_view GATEWAY_KEY = "Software\\Battle.net\\Configuration";
inline constexpr std::string_view GATEWAY_VALUE = "Diablo II Battle.net Gateways";
inline constexpr std::string_view LAYERS_KEY = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

}  // namespace larkspire
