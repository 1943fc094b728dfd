// Reading and writing the launcher's own files (state, written set, hash cache) and RealmFiles.txt.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/cache.h"
#include "core/manifest.h"
#include "core/record_texts.h"
#include "core/state.h"
#include "platform/file_system.h"

namespace larkspire {

// Missing, unreadable or damaged: the defaults.
// The manifest the state keeps from the realm's last answer, when it still reads; nothing otherwise.
std::shared_ptr<const Manifest> last_heard_manifest(const LauncherState& state);

LauncherState read_state(const std::filesystem::path& launcher_folder, platform::FileSystem& fs);
std::expected<void, platform::SystemError> write_state(const std::filesystem::path& launcher_folder,
                                                       const LauncherState& state,
                                                       platform::FileSystem& fs);

std::string file_set_fingerprint(const std::vector<ManifestFile>& files);

// Writes RealmFiles.txt through RealmFiles.txt.part and a move; write errors are dropped. Gives the fingerprint.
std::string write_realm_files(const std::filesystem::path& game_folder, const std::vector<ManifestFile>& files,
                              platform::FileSystem& fs);

// written.txt, the written set an older build kept in the realm's launcher folder: its keys for one game folder
// (none when the file names another folder). It is read once, into the game folder's ledger.
WrittenSet read_written_set(const std::filesystem::path& launcher_folder, const std::filesystem::path& game_folder,
                            platform::FileSystem& fs);
// Writes the keys with the line that names their game folder.
std::expected<void, platform::SystemError> write_written_set(const std::filesystem::path& launcher_folder,
                                                             const std::filesystem::path& game_folder,
                                                             const WrittenSet& written,
                                                             platform::FileSystem& fs);
HashCache read_hash_cache(const std::filesystem::path& launcher_folder,
                          platform::FileSystem& fs);
std::expected<void, platform::SystemError> write_hash_cache(const std::filesystem::path& launcher_folder,
                                                            const HashCache& cache,
                                                            platform::FileSystem& fs);

// Where the launcher keeps the chunk lists of large files it placed, and the one of a file, by its hash.
std::filesystem::path chunk_lists_folder(const std::filesystem::path& launcher_folder);
std::filesystem::path chunk_list_path(const std::filesystem::path& launcher_folder, std::string_view sha256);

// The hasher the cache uses for files it has to read, through the file system; a stop ends it between pieces.
FileHasher file_hasher(platform::FileSystem& fs, std::stop_token stop = {});
// What the cache compares a file by (its size and time), through the file system.
StampReader stamp_reader(platform::FileSystem& fs);

}  // namespace larkspire
