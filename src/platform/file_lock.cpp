#include "platform/file_lock.h"

#include <thread>
#include <utility>

// Ownership of the lock is the same everywhere; taking and letting go are each system's (posix/, win32/).
namespace larkspire::platform {

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}
FileLock::~FileLock() { release(); }

std::optional<FileLock> FileLock::take_within(const std::filesystem::path& lock_file, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (true) {
        auto taken = try_take(lock_file);
        if (!taken) return std::nullopt;
        if (*taken) return std::move(*taken);
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace larkspire::platform
