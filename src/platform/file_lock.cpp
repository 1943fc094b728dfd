#include "platform/file_lock.h"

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

}  // namespace larkspire::platform
