#include "platform/disk_space.h"

#include <sys/statvfs.h>

namespace larkspire::platform {

std::optional<std::uint64_t> free_bytes_for_caller(const std::filesystem::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
    // f_bavail leaves out the blocks kept for the superuser, as GetDiskFreeSpaceExW leaves out a quota.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace larkspire::platform
