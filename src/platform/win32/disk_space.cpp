#include "platform/disk_space.h"

#include <windows.h>

namespace larkspire::platform {

std::optional<std::uint64_t> free_bytes_for_caller(const std::filesystem::path& folder) {
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return static_cast<std::uint64_t>(available.QuadPart);
}

}  // namespace larkspire::platform
