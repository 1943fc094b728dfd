#include "app/jobs/launcher_state.h"

#include <chrono>

#include "app/files/launcher_files.h"
#include "platform/file_system.h"
#include "platform/file_lock.h"

namespace larkspire {

namespace {

// The state file's lock, held only while it is read, changed and written. Every holder is that quick, so a short
// wait is enough; a lock file that cannot be made leaves the change to be made without it.
std::optional<platform::FileLock> lock_state_file(const std::filesystem::path& launcher_folder) {
    return platform::FileLock::take_within(launcher_folder / "settings.json.lock", std::chrono::seconds(5));
}

std::optional<LauncherState> saved_state(const std::filesystem::path& launcher_folder, platform::FileSystem& fs) {
    const auto text = platform::read_if_there(fs, launcher_folder / STATE_FILE);
    return text ? parse_state_checked(*text) : std::nullopt;
}

}  // namespace

bool change_saved_state(SharedStatus& status, const std::filesystem::path& launcher_folder, platform::FileSystem& fs,
                        const std::function<bool(LauncherState&)>& change) {
    const auto lock = lock_state_file(launcher_folder);
    auto on_disk = saved_state(launcher_folder, fs);
    const auto [changed_here, here] = status.update([&](StatusData& data) {
        const bool changed = change(data.state);
        return std::pair{changed, data.state};
    });
    // A file that is missing or damaged holds nothing to keep: the copy in memory is saved instead.
    const bool changed_there = on_disk ? change(*on_disk) : changed_here;
    if (changed_there) (void)write_state(launcher_folder, on_disk ? *on_disk : here, fs);
    return changed_here || changed_there;
}

bool pick_up_saved_state(SharedStatus& status, const std::filesystem::path& launcher_folder, platform::FileSystem& fs,
                         std::optional<FileStamp>& seen) {
    const auto stamp = stamp_reader(fs)(launcher_folder / STATE_FILE);
    const auto same = [](const std::optional<FileStamp>& a, const std::optional<FileStamp>& b) {
        return a.has_value() == b.has_value() && (!a || (a->size == b->size && a->modified_ms == b->modified_ms));
    };
    if (same(stamp, seen)) return false;
    seen = stamp;
    const auto fresh = saved_state(launcher_folder, fs);
    if (!fresh) return false;
    return status.update([&](StatusData& data) {
        if (data.state == *fresh) return false;
        data.state = *fresh;
        return true;
    });
}

}  // namespace larkspire
