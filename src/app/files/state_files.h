// Reading and writing the launcher's own files (state, written set, hash cache) and RealmFiles.txt.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/status.h"
#include "core/cache.h"
#include "core/manifest.h"
#include "core/records.h"
#include "core/state.h"
#include "platform/file_system.h"

namespace larkspire {

// Missing, unreadable or damaged: the defaults.
// The manifest the state keeps from the realm's last answer, when it still reads; nothing otherwise.
std::shared_ptr<const Manifest> last_heard_manifest(const LauncherState& state);

LauncherState read_state(const std::filesystem::path& launcher_folder);
std::expected<void, platform::SystemError> write_state(const std::filesystem::path& launcher_folder,
                                                       const LauncherState& state,
                                                       platform::FileSystem& fs = platform::real_file_system());

// Changes the realm's state: the copy in the status, under its lock, and the file as it is on disk now, read,
// changed and written again under the state file's own lock, which every launcher window and command line takes
// for it, so a change another process saved in between is never written over. `change` answers whether it changed
// anything (it is asked of both copies); nothing is written when it did not. A failed save is ignored: the state in
// memory stays authoritative for the rest of the run. True when the state changed.
bool change_saved_state(SharedStatus& status, const std::filesystem::path& launcher_folder,
                        const std::function<bool(LauncherState&)>& change);

// Takes into the status a state another process saved since the file was last looked at; `seen` remembers the
// file's size and time. True when the status changed.
bool pick_up_saved_state(SharedStatus& status, const std::filesystem::path& launcher_folder,
                         std::optional<FileStamp>& seen);

std::string file_set_fingerprint(const std::vector<ManifestFile>& files);

// Writes RealmFiles.txt through RealmFiles.txt.part and a move; write errors are dropped. Gives the fingerprint.
std::string write_realm_files(const std::filesystem::path& game_folder, const std::vector<ManifestFile>& files,
                              platform::FileSystem& fs = platform::real_file_system());

// written.txt, the written set an older build kept in the realm's launcher folder: its keys for one game folder
// (none when the file names another folder). It is read once, into the game folder's ledger.
WrittenSet read_written_set(const std::filesystem::path& launcher_folder, const std::filesystem::path& game_folder);
// Writes the keys with the line that names their game folder.
std::expected<void, platform::SystemError> write_written_set(const std::filesystem::path& launcher_folder,
                                                             const std::filesystem::path& game_folder,
                                                             const WrittenSet& written,
                                                             platform::FileSystem& fs = platform::real_file_system());
HashCache read_hash_cache(const std::filesystem::path& launcher_folder);
std::expected<void, platform::SystemError> write_hash_cache(const std::filesystem::path& launcher_folder,
                                                            const HashCache& cache,
                                                            platform::FileSystem& fs = platform::real_file_system());

// The hasher the cache uses for files it has to read.
FileHasher file_hasher();

}  // namespace larkspire
