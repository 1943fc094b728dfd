#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace larkspire::platform {

std::expected<OutputFile, SystemError> OutputFile::open(const std::filesystem::path& file, Mode mode) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    int fd = -1;
    do fd = ::open(file.c_str(), flags, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(last_system_error());
    return OutputFile(fd);
}

std::expected<void, SystemError> OutputFile::write_handle(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(static_cast<int>(handle_), bytes, size);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_system_error());
        }
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return {};
}

std::expected<void, SystemError> OutputFile::flush_handle() {
    if (::fsync(static_cast<int>(handle_)) != 0) return std::unexpected(last_system_error());
    return {};
}

void OutputFile::close_handle() noexcept {
    if (handle_ >= 0) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

std::expected<InputFile, SystemError> InputFile::open(const std::filesystem::path& file) {
    // Without waiting: a pipe's open waits for a writer that never comes. Only a plain file is read at all, so a
    // device (an endless /dev/zero) or a pipe at a path never holds the launcher.
    int fd = -1;
    do fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(last_system_error());
    InputFile opened(fd);
    struct stat info{};
    if (::fstat(fd, &info) != 0) return std::unexpected(last_system_error());
    if (S_ISDIR(info.st_mode)) return std::unexpected(system_error_from(EISDIR));
    if (!S_ISREG(info.st_mode)) return std::unexpected(SystemError{ERROR_NOT_A_FILE, std::string(NOT_A_FILE_TEXT)});
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return std::unexpected(last_system_error());
    return opened;
}

std::expected<std::size_t, SystemError> InputFile::read(void* data, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), data, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return std::unexpected(last_system_error());
    }
}

std::expected<void, SystemError> InputFile::seek(std::uint64_t offset) {
    if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0)
        return std::unexpected(last_system_error());
    return {};
}

void InputFile::close() noexcept {
    if (handle_ >= 0) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

}  // namespace larkspire::platform
