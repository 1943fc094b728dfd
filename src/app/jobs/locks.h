// The locks a job holds while it changes a realm's records or a game folder, so that two jobs (two launchers, the
// command line beside the window, a live and a test realm on one folder) never work on the same one at once.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/job_context.h"
#include "platform/file_lock.h"

namespace larkspire {

struct HeldLocks {
    std::vector<platform::FileLock> locks;
    bool waited = false;  // another job held one of them first
};

// The lock file of a folder: in the launchers' home, named by the folder's path, so that every launcher and the
// command line find the same one and nothing is added to the folder itself.
std::filesystem::path lock_file_for(const std::filesystem::path& launchers_home, const std::filesystem::path& folder,
                                    platform::FileSystem& fs);

// The lock file inside a folder, which every job on it takes too: in the game folder's realm-backup, or in the
// launcher folder.
std::filesystem::path lock_file_inside(const std::filesystem::path& folder, bool game_folder);

// Takes the launcher folder's locks, then the game folder's when one is given: the one in the launchers' home and
// the one inside the folder, each where it can be made. While another job holds one, the progress says "Waiting
// for another check of this folder" and the job tries again until the context's lock_wait has passed; then it
// ends with a sentence. A folder neither of whose locks can be made ends the job with a sentence too: it never
// goes on as if it were alone.
// `inside_game_folder` false: the game folder's lock is taken only in the launchers' home, so that a job that only
// reads (a plan) makes no file in the folder.
std::expected<HeldLocks, Failure> lock_folders(JobContext& context,
                                                   const std::optional<std::filesystem::path>& game_folder,
                                                   bool inside_game_folder = true);

inline constexpr std::string_view STILL_BUSY =
    "Another check of this folder is still running, in another launcher window or the command line. Try again "
    "when it has finished.";

}  // namespace larkspire
