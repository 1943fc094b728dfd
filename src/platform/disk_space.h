// Free space on the drive that holds a folder, as the calling user may use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace larkspire::platform {

// Nothing when the system cannot say (the folder is not there, or the call fails).
std::optional<std::uint64_t> free_bytes_for_caller(const std::filesystem::path& folder);

}  // namespace larkspire::platform
