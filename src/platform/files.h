// Files read and written piece by piece; written ones are flushed to the disk itself, not only to the system's
// cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/errors.h"

namespace larkspire::platform {

// Where an OutputFile's bytes go when it is not one of the system's files (a test's file system in memory).
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual std::expected<void, SystemError> write(const void* data, std::size_t size) = 0;
    virtual std::expected<void, SystemError> flush_to_disk() = 0;
    virtual void close() noexcept = 0;
};

class OutputFile {
public:
    enum class Mode { Truncate, Append };

    // The system's error when the file cannot be opened.
    static std::expected<OutputFile, SystemError> open(const std::filesystem::path& file, Mode mode);
    explicit OutputFile(std::unique_ptr<OutputSink> sink) : sink_(std::move(sink)) {}

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();

    std::expected<void, SystemError> write(const void* data, std::size_t size);
    std::expected<void, SystemError> flush_to_disk();
    void close() noexcept;

private:
    explicit OutputFile(std::intptr_t handle) : handle_(handle) {}
    std::expected<void, SystemError> write_handle(const void* data, std::size_t size);
    std::expected<void, SystemError> flush_handle();
    void close_handle() noexcept;
    std::intptr_t handle_ = -1;
    std::unique_ptr<OutputSink> sink_;
};

class InputFile {
public:
    // The system's error when the file cannot be opened.
    static std::expected<InputFile, SystemError> open(const std::filesystem::path& file);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    ~InputFile();

    // Up to `size` bytes; 0 at the end of the file.
    std::expected<std::size_t, SystemError> read(void* data, std::size_t size);
    // The next read starts this many bytes from the file's start.
    std::expected<void, SystemError> seek(std::uint64_t offset);
    void close() noexcept;

private:
    explicit InputFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = -1;
};

}  // namespace larkspire::platform
