// The real file system, but for the operations a test tells to fail with a given error.
#pragma once

#include <set>
#include <string>

#include "platform/file_system.h"

namespace larkspire::testing {

class FailingFileSystem : public platform::FileSystem {
public:
    std::optional<platform::SystemError> fail_write, fail_replace, fail_remove, fail_copy, fail_clear, fail_make,
        fail_exists, fail_size, fail_open, fail_append;

    std::expected<void, platform::SystemError> append(const std::filesystem::path& f, std::string_view b,
                                                      bool flush) override {
        if (fail_append) return std::unexpected(*fail_append);
        return FileSystem::append(f, b, flush);
    }

    std::expected<void, platform::SystemError> write_flushed(const std::filesystem::path& f, std::string_view b) override {
        if (fail_write) return std::unexpected(*fail_write);
        return FileSystem::write_flushed(f, b);
    }
    std::expected<void, platform::SystemError> clear_read_only(const std::filesystem::path& f) override {
        if (fail_clear) return std::unexpected(*fail_clear);
        return FileSystem::clear_read_only(f);
    }
    std::expected<void, platform::SystemError> replace(const std::filesystem::path& a,
                                                       const std::filesystem::path& b) override {
        if (fail_replace) return std::unexpected(*fail_replace);
        return FileSystem::replace(a, b);
    }
    std::expected<void, platform::SystemError> remove(const std::filesystem::path& f) override {
        if (fail_remove) return std::unexpected(*fail_remove);
        return FileSystem::remove(f);
    }
    std::expected<void, platform::SystemError> copy(const std::filesystem::path& a, const std::filesystem::path& b,
                                                    const platform::CopyProgress& chunk) override {
        if (fail_copy) return std::unexpected(*fail_copy);
        return FileSystem::copy(a, b, chunk);
    }
    std::expected<void, platform::SystemError> create_directories(const std::filesystem::path& f) override {
        if (fail_make) return std::unexpected(*fail_make);
        return FileSystem::create_directories(f);
    }
    std::expected<bool, platform::SystemError> exists(const std::filesystem::path& f) override {
        if (fail_exists) return std::unexpected(*fail_exists);
        return FileSystem::exists(f);
    }
    std::expected<std::uint64_t, platform::SystemError> file_size(const std::filesystem::path& f) override {
        if (fail_size) return std::unexpected(*fail_size);
        return FileSystem::file_size(f);
    }
    std::expected<platform::OutputFile, platform::SystemError> open_output(const std::filesystem::path& f,
                                                                           platform::OutputFile::Mode mode) override {
        if (fail_open) return std::unexpected(*fail_open);
        return FileSystem::open_output(f, mode);
    }
};

inline const platform::SystemError in_use{platform::ERROR_SHARING, "The process cannot access the file"};
inline const platform::SystemError denied{platform::ERROR_DENIED, "Access is denied"};
inline const platform::SystemError disk_full{10028, "No space left on device"};

}  // namespace larkspire::testing
