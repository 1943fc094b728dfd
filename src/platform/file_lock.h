// An exclusive lock on a lock file, held while the object lives, against every other holder: another process, or
// another handle in this one. The system lets go of it when the process ends, however it ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "platform/errors.h"

namespace larkspire::platform {

class FileLock {
public:
    // The lock, or nothing when another holder has it; the lock file is made when missing, and its folder too when
    // that folder's own parent is there.
    static std::expected<std::optional<FileLock>, SystemError> try_take(const std::filesystem::path& lock_file);
    // The lock for a holder that keeps it only a moment: tried again until the wait has passed; nothing then, or
    // when the lock file cannot be made.
    static std::optional<FileLock> take_within(const std::filesystem::path& lock_file, std::chrono::milliseconds wait);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}
    void release() noexcept;
    std::intptr_t handle_ = -1;
};

}  // namespace larkspire::platform
