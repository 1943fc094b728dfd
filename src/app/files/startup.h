// Start-up's view of the realm: the site this build serves, its launcher folder and the previous launcher's
// settings, read from this machine's environment and profile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/site.h"
#include "net/manifest_trust.h"
#include "platform/file_system.h"

namespace larkspire {

std::optional<std::string> resolve_site();
std::optional<std::filesystem::path> launcher_folder(std::string_view site, platform::FileSystem& fs);
// "{roaming}/Larkspire 2/{key}", created with its parents, or nothing.
std::optional<std::filesystem::path> launcher_folder(std::string_view site,
                                                     const std::optional<std::filesystem::path>& roaming,
                                                     platform::FileSystem& fs);
// What the previous launcher left in "{roaming}/Larkspire/{key}/settings.txt", or a Game.exe beside us.
std::optional<PreviousSettings> read_previous_settings(std::string_view site,
                                                       const std::optional<std::filesystem::path>& roaming,
                                                       const std::optional<std::filesystem::path>& exe_folder,
                                                       platform::FileSystem& fs);
std::optional<PreviousSettings> read_previous_settings(std::string_view site, platform::FileSystem& fs);
// How this build takes a realm's file list: signed with the keys stamped into it (none: unsigned, as always),
// the serials it has seen kept in the realm's launcher folder.
ManifestTrust realm_trust(const std::filesystem::path& launcher_folder, platform::FileSystem& fs);

}  // namespace larkspire
