#include "app/jobs/locks.h"

#include <chrono>
#include <cstdint>
#include <thread>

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

std::filesystem::path lock_file_for(const std::filesystem::path& launchers_home, const std::filesystem::path& folder) {
    std::error_code ec;
    auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    if (ec) full = folder;
    std::string key = path_key(utf8_of(full));  // one folder whatever the letter case, as on Windows
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    // ".locks" cannot be a site's folder: no host name starts with a dot.
    return launchers_home / ".locks" / (hash_name(key) + ".lock");
}

std::expected<HeldLocks, std::string> lock_folders(JobContext& context,
                                                   const std::optional<std::filesystem::path>& game_folder) {
    const auto home = context.launcher_folder.parent_path();
    std::vector<std::filesystem::path> files{lock_file_for(home, context.launcher_folder)};
    if (game_folder) files.push_back(lock_file_for(home, *game_folder));
    std::error_code ec;
    std::filesystem::create_directories(home / ".locks", ec);

    HeldLocks held;
    const auto until = std::chrono::steady_clock::now() + context.lock_wait;
    bool waiting = false;
    for (const auto& file : files) {
        while (true) {
            auto taken = platform::FileLock::try_take(file);
            if (!taken) break;  // no lock file to be had: go on unlocked rather than never run
            if (*taken) {
                held.locks.push_back(std::move(**taken));
                break;
            }
            if (std::chrono::steady_clock::now() >= until) return std::unexpected(std::string(STILL_BUSY));
            if (!waiting) context.progress(Phase::Working, "Waiting for another check of this folder");
            waiting = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    held.waited = waiting;
    return held;
}

}  // namespace larkspire
