#include "platform/disk_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "core/text.h"


namespace larkspire::platform {

std::expected<void, SystemError> DiskFileSystem::clear_read_only(const std::filesystem::path& file) {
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

bool DiskFileSystem::is_read_only(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

std::expected<void, SystemError> DiskFileSystem::replace(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_system_error());
    return {};
}

// The kernel copies each chunk itself, so the bytes never pass through the launcher; a system or file system
// that cannot do that gets the plain copy.
std::expected<void, SystemError> DiskFileSystem::copy(const std::filesystem::path& from, const std::filesystem::path& to,
                                                  const CopyProgress& chunk) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return std::unexpected(last_system_error());
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const SystemError error = last_system_error();
        ::close(in);
        return std::unexpected(error);
    }
    const auto finish = [&](std::optional<SystemError> error) -> std::expected<void, SystemError> {
        if (!error && ::fsync(out) != 0) error = last_system_error();
        ::close(in);
        ::close(out);
        if (error) return std::unexpected(*error);
        return {};
    };
    bool first = true;
    for (;;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, COPY_CHUNK, 0);
        if (copied < 0) {
            if (errno == EINTR) continue;
            if (first && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP)) {
                ::close(in);
                ::close(out);
                return copy_by_reading(from, to, chunk);
            }
            return finish(last_system_error());
        }
        first = false;
        if (copied == 0) break;
        if (chunk && !chunk(static_cast<std::uint64_t>(copied)))
            return finish(SystemError{ERROR_STOPPED, std::string(STOPPED_BY_LAUNCHER)});
    }
    return finish(std::nullopt);
}

std::expected<void, SystemError> DiskFileSystem::remove(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0) return std::unexpected(last_system_error());
    return {};
}

void DiskFileSystem::sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void DiskFileSystem::remove_zone_identifier(const std::filesystem::path&) {}  // no such mark here

std::expected<void, SystemError> DiskFileSystem::mark_executable(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::unexpected(last_system_error());
    // Whoever may read it may run it, as a program unpacked from an archive would be.
    const mode_t runnable = info.st_mode | ((info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2);
    if (::chmod(file.c_str(), runnable) != 0) return std::unexpected(last_system_error());
    return {};
}

std::optional<PathInfo> DiskFileSystem::stat(const std::filesystem::path& path) {
    // The path itself first: one call for all but a link, which is then followed.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    const bool link = S_ISLNK(info.st_mode);
    // A link that leads nowhere is still something at the path.
    if (link && ::stat(path.c_str(), &info) != 0) return PathInfo{PathInfo::Kind::Other, 0, 0, true};
    const std::int64_t ms = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
    const PathInfo::Kind kind = S_ISREG(info.st_mode)   ? PathInfo::Kind::File
                                : S_ISDIR(info.st_mode) ? PathInfo::Kind::Folder
                                                        : PathInfo::Kind::Other;
    return PathInfo{kind, kind == PathInfo::Kind::File ? static_cast<std::uint64_t>(info.st_size) : 0, ms < 0 ? 0 : ms,
                    link};
}

DiskFileSystem& disk_file_system() {
    static DiskFileSystem disk;
    return disk;
}

std::filesystem::path DiskFileSystem::existing_case(const std::filesystem::path& base, std::string_view relative) {
    return existing_case_by(
        base, relative,
        [](const std::filesystem::path& path) {
            std::error_code ec;
            return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
        },
        [](const std::filesystem::path& folder) {
            std::vector<std::filesystem::path> names;
            std::error_code ec;
            for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
                 it.increment(ec))
                names.push_back(it->path().filename());
            return names;
        });
}

std::optional<std::filesystem::path> DiskFileSystem::resolved(const std::filesystem::path& path) {
    std::error_code ec;
    auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec) return std::nullopt;
    return resolved;
}

}  // namespace larkspire::platform
