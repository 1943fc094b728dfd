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

// Changes the realm's state under its status lock, then (outside it) saves the copy. `change` answers whether it
// changed anything; nothing is written when it did not. A failed save is ignored: the state in memory stays
// authoritative for the rest of the run. True when the state changed.
bool change_saved_state(SharedStatus& status, const std::filesystem::path& launcher_folder,
                        const std::function<bool(LauncherState&)>& change);

std::string file_set_fingerprint(const std::vector<ManifestFile>& files);

// Writes RealmFiles.txt through RealmFiles.txt.part and a move; write errors are dropped. Gives the fingerprint.
std::string write_realm_files(const std::filesystem::path& game_folder, const std::vector<ManifestFile>& files,
                              platform::FileSystem& fs = platform::real_file_system());

// written.txt's keys for one game folder (none when the file names another folder).
WrittenSet read_written_set(const std::filesystem::path& launcher_folder, const std::filesystem::path& game_folder);
// Writes the keys with the line that names their game folder.
std::expected<void, platform::SystemError> write_written_set(const std::filesystem::path& launcher_folder,
                                                             const std::filesystem::path& game_folder,
                                                             const WrittenSet& written,
                                                             platform::FileSystem& fs = platform::real_file_system());
// A written.txt from before files named their folder is given the folder it was kept for, before the game folder
// changes, so that its keys are never taken for the new folder's.
void claim_written_set(const std::filesystem::path& launcher_folder, const std::filesystem::path& game_folder,
                       platform::FileSystem& fs = platform::real_file_system());

// The written set of one game folder while a job changes it. Every change is saved at once, so that a kill never
// loses whose file is whose; a failed save is dropped (the set in memory stays right for the rest of the job).
class WrittenRecords {
public:
    WrittenRecords(std::filesystem::path launcher_folder, std::filesystem::path game_folder,
                   platform::FileSystem& fs = platform::real_file_system());
    bool contains(const std::string& key) const { return keys_.contains(key); }
    const WrittenSet& keys() const { return keys_; }
    void add(const std::string& key);
    void remove(const std::set<std::string>& keys);

private:
    void save();
    std::filesystem::path launcher_folder_, game_folder_;
    platform::FileSystem& fs_;
    WrittenSet keys_;
};

HashCache read_hash_cache(const std::filesystem::path& launcher_folder);
std::expected<void, platform::SystemError> write_hash_cache(const std::filesystem::path& launcher_folder,
                                                            const HashCache& cache,
                                                            platform::FileSystem& fs = platform::real_file_system());

// The hasher the cache uses for files it has to read.
FileHasher file_hasher();

}  // namespace larkspire
