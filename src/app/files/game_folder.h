// What the launcher reads of a game folder (or a clean 1.10f one) to hand to core: the top level the base check
// looks at, an entry in any letter case, every file below it, and what the resolution plugin is.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"
#include "core/resolution.h"
#include "platform/file_system.h"

namespace larkspire {

// The folder's top level and the first bytes of the files whose build stamp the check reads.
FolderTop read_folder_top(const std::filesystem::path& folder, platform::FileSystem& fs);
// base::check of the folder as it is now.
BaseCheck check_base_folder(const std::filesystem::path& folder,
                            platform::FileSystem& fs);

// The path of the entry called `name` in the folder, letters compared without regard to ASCII case.
std::optional<std::filesystem::path> find_in_folder(const std::filesystem::path& folder, std::string_view name,
                                                    platform::FileSystem& fs);
// The entry as found, else where a file of that name would be created.
std::filesystem::path located_in_folder(const std::filesystem::path& folder, std::string_view name,
                                        platform::FileSystem& fs);

// Every file below the folder, sorted by path (bytes) then size; links to folders are not entered. The system's
// text when the folder (or a folder below it) cannot be listed.
std::expected<std::vector<ListedFile>, std::string> list_files_below(const std::filesystem::path& folder,
                                                                     platform::FileSystem& fs);

// The resolution plugin the game folder uses.
ResolutionMechanism choose_mechanism(const std::filesystem::path& game_folder,
                                     platform::FileSystem& fs);

}  // namespace larkspire
