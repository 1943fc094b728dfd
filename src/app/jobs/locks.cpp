#include "app/jobs/locks.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include <fmt/format.h>

#include "core/names.h"

namespace larkspire {

namespace {

// FNV-1a: stable across builds and platforms, so two launcher versions agree on the name.
std::string hash_name(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string name(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<std::size_t>(i)] = digits[hash & 0xF];
    return name;
}

}  // namespace

std::filesystem::path lock_file_for(const std::filesystem::path& launchers_home, const std::filesystem::path& folder,
                                    platform::FileSystem& fs) {
    const auto full = fs.resolved(folder).value_or(folder);
    std::string key = path_key(utf8_of(full));  // one folder whatever the letter case, as on Windows
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    // ".locks" cannot be a site's folder: no host name starts with a dot.
    return launchers_home / ".locks" / (hash_name(key) + ".lock");
}

std::filesystem::path lock_file_inside(const std::filesystem::path& folder, bool game_folder) {
    return game_folder ? folder / "realm-backup" / "larkspire.lock" : folder / "launcher.lock";
}

namespace {

// Takes one lock file, waiting while another holder has it: the lock, the system's error when the file cannot be
// made or opened, or the still-busy sentence once the wait is over.
struct Taking {
    JobContext& context;
    std::chrono::steady_clock::time_point until;
    bool waiting = false;

    std::expected<std::expected<platform::FileLock, platform::SystemError>, Failure> take(
        const std::filesystem::path& file) {
        while (true) {
            auto taken = platform::FileLock::try_take(file);
            if (!taken) return std::expected<platform::FileLock, platform::SystemError>(std::unexpected(taken.error()));
            if (*taken) return std::expected<platform::FileLock, platform::SystemError>(std::move(**taken));
            if (std::chrono::steady_clock::now() >= until) return std::unexpected(Failure{FailureKind::InUse, std::string(STILL_BUSY)});
            // A stop ends the wait at once: nothing was taken yet, so nothing is left behind.
            if (context.stopped()) return std::unexpected(Failure{FailureKind::Stopped, std::string(STOPPED_SHORT)});
            if (!waiting) context.progress(Phase::Waiting, "Waiting for another check of this folder");
            waiting = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

}  // namespace

std::expected<HeldLocks, Failure> lock_folders(JobContext& context,
                                                   const std::optional<std::filesystem::path>& game_folder,
                                                   bool inside_game_folder) {
    const auto home = context.launcher_folder.parent_path();
    std::vector<std::pair<std::filesystem::path, bool>> folders{{context.launcher_folder, false}};
    if (game_folder) folders.emplace_back(*game_folder, true);

    HeldLocks held;
    Taking taking{context, std::chrono::steady_clock::now() + context.lock_wait};
    for (const auto& [folder, is_game] : folders) {
        // Two locks for each folder, each taken whenever it can be: one in the launchers' home, and one inside the
        // folder. A job that cannot make the first (the home's .locks is a file, read-only, or holds a lock file it
        // may not open) still meets every other job at the second, since they all take that one too.
        const auto shared = lock_file_for(home, folder, context.files());
        auto first = taking.take(shared);
        if (!first) return std::unexpected(first.error());
        const bool have_first = first->has_value();
        if (have_first) held.locks.push_back(std::move(**first));

        bool have_second = false;
        // The lock file's folder is made by the lock, only where the folder it goes in is there.
        // In a game folder only once the launcher has taken it on (its realm-backup is there): a job refused before
        // its first step (an install's target, a check whose list is refused) leaves the folder as it was. Never
        // through a realm-backup that leads out of the folder, or into one that is no folder: the ledger there is
        // not written either, so no step is taken. The lock in the home meets every job of this profile meanwhile;
        // without it, the one inside is made all the same.
        const auto backup = is_game ? context.files().stat(folder / "realm-backup") : std::nullopt;
        const bool usable = !backup || (!backup->link && backup->is_folder());
        const bool taken_on = !is_game || backup.has_value();
        if ((!is_game || inside_game_folder) && usable && (taken_on || !have_first)) {
            auto second = taking.take(lock_file_inside(folder, is_game));
            if (!second) return std::unexpected(second.error());
            if (*second) {
                held.locks.push_back(std::move(**second));
                have_second = true;
            }
        }
        if (!have_first && !have_second)
            return std::unexpected(Failure{
                FailureKind::AccessDenied,
                fmt::format("The launcher could not make its lock file {} ({}), so it did not start, in case another "
                            "check of this folder is running. Make sure that folder can be written to, then try again.",
                            utf8_of(shared), first->error().text),
                first->error().code});
    }
    held.waited = taking.waiting;
    return held;
}

}  // namespace larkspire
