// Free space on the drive that holds a folder, as the calling user may use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace larkspire::platform {

class DiskSpace {
public:
    virtual ~DiskSpace() = default;
    // Nothing when the system cannot say (the folder is not there, or the call fails).
    virtual std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder) = 0;
};

// The system's answer, which the machine's DiskSpace gives.
std::optional<std::uint64_t> free_bytes_for_caller(const std::filesystem::path& folder);

}  // namespace larkspire::platform
