#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace larkspire::platform {

std::expected<std::optional<FileLock>, SystemError> FileLock::try_take(const std::filesystem::path& lock_file) {
    std::error_code ignored;
    std::filesystem::create_directory(lock_file.parent_path(), ignored);  // one level: never a missing game folder
    const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(last_system_error());
    // flock, not fcntl locks: those belong to the process, so a second take in this process would always succeed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return std::optional<FileLock>();
        return std::unexpected(system_error_from(error));
    }
    return std::optional<FileLock>(FileLock(fd));
}

void FileLock::release() noexcept {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing lets go of the lock
    handle_ = -1;
}

}  // namespace larkspire::platform
