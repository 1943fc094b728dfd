#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>


namespace larkspire::platform {

std::expected<void, SystemError> FileSystem::clear_read_only(const std::filesystem::path& file) {
    // Here the read-only mark is a file without its owner's write permission.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};
        return std::unexpected(last_system_error());
    }
    if ((info.st_mode & S_IWUSR) != 0) return {};
    if (::chmod(file.c_str(), info.st_mode | S_IWUSR) != 0) return std::unexpected(last_system_error());
    return {};
}

std::expected<void, SystemError> FileSystem::replace(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_system_error());
    return {};
}

std::expected<void, SystemError> FileSystem::remove(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0) return std::unexpected(last_system_error());
    return {};
}

void FileSystem::sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void FileSystem::remove_zone_identifier(const std::filesystem::path&) {}  // no such mark here

std::optional<FileStampInfo> file_stamp(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const std::int64_t ms = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
    return FileStampInfo{static_cast<std::uint64_t>(info.st_size), ms < 0 ? 0 : ms};
}

FileSystem& real_file_system() {
    static FileSystem real;
    return real;
}

}  // namespace larkspire::platform
