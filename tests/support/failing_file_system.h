// Another file system (the disk, or one in memory), but for the operations a test tells to fail with a given error.
#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "support/wrapping_file_system.h"

namespace larkspire::testing {

class FailingFileSystem : public WrappingFileSystem {
public:
    using WrappingFileSystem::WrappingFileSystem;

    std::optional<platform::SystemError> fail_write, fail_replace, fail_remove, fail_copy, fail_clear, fail_make,
        fail_exists, fail_size, fail_open, fail_append, fail_truncate, fail_mark, fail_read;

protected:
    std::optional<platform::SystemError> before(Call call, const std::filesystem::path&,
                                                const std::filesystem::path&) override {
        switch (call) {
        case Call::WriteFlushed: return fail_write;
        case Call::Append: return fail_append;
        case Call::ClearReadOnly: return fail_clear;
        case Call::Replace: return fail_replace;
        case Call::Copy: return fail_copy;
        case Call::Remove: return fail_remove;
        case Call::Truncate: return fail_truncate;
        case Call::CreateDirectories: return fail_make;
        case Call::Exists: return fail_exists;
        case Call::FileSize: return fail_size;
        case Call::OpenOutput: return fail_open;
        case Call::MarkExecutable: return fail_mark;
        case Call::ReadPieces: case Call::Read: case Call::ReadPart: return fail_read;
        default: return std::nullopt;
        }
    }
};

inline const platform::SystemError in_use{platform::ERROR_SHARING, "The process cannot access the file"};
inline const platform::SystemError denied{platform::ERROR_DENIED, "Access is denied"};
inline const platform::SystemError disk_full{platform::ERROR_NO_SPACE, "No space left on device"};

}  // namespace larkspire::testing
