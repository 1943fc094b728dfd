#include "platform/file_lock.h"

#include <windows.h>


#include "platform/win32/wide.h"

namespace larkspire::platform {

std::expected<std::optional<FileLock>, SystemError> FileLock::try_take(const std::filesystem::path& lock_file) {
    std::error_code ignored;
    std::filesystem::create_directory(lock_file.parent_path(), ignored);  // one level: never a missing game folder
    const HANDLE file = CreateFileW(long_path(lock_file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Another holder that opened it without sharing counts as holding it.
        if (error == ERROR_SHARING_VIOLATION) return std::optional<FileLock>();
        return std::unexpected(system_error_from(static_cast<int>(error)));
    }
    OVERLAPPED at{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return std::optional<FileLock>();
        return std::unexpected(system_error_from(static_cast<int>(error)));
    }
    return std::optional<FileLock>(FileLock(reinterpret_cast<std::intptr_t>(file)));
}

void FileLock::release() noexcept {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));  // closing lets go of the lock
    handle_ = -1;
}

}  // namespace larkspire::platform
