// The machine as the tests hand it to jobs: the disk (or a file system of the test's) with the machine's processes,
// clock and program, and a free space the test can set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/machine.h"
#include "platform/system.h"

namespace larkspire::testing {

inline platform::FileSystem& disk() { return platform::disk_file_system(); }

// Free space as the test sets it; none: the system cannot say.
class SetSpace : public platform::DiskSpace {
public:
    std::optional<std::uint64_t> bytes;
    std::optional<std::uint64_t> free_bytes(const std::filesystem::path&) override { return bytes; }
};

// The machine, with `files` in place of its disk where given.
inline platform::System test_system(platform::FileSystem* files = nullptr) {
    platform::System machine = platform::this_machine();
    if (files) machine.files = files;
    return machine;
}

}  // namespace larkspire::testing
