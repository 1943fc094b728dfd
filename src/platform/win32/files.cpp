#include "platform/files.h"

#include <windows.h>

#include "platform/win32/wide.h"

#include <utility>

#include "platform/errors.h"

namespace larkspire::platform {

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

std::expected<OutputFile, SystemError> OutputFile::open(const std::filesystem::path& file, Mode mode) {
    const DWORD access = mode == Mode::Append ? FILE_APPEND_DATA : GENERIC_WRITE;
    const DWORD disposition = mode == Mode::Append ? OPEN_ALWAYS : CREATE_ALWAYS;
    HANDLE handle = CreateFileW(long_path(file).c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_system_error());
    return OutputFile(reinterpret_cast<std::intptr_t>(handle));
}

std::expected<void, SystemError> OutputFile::write_handle(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD wrote = 0;
        if (!WriteFile(as_handle(handle_), bytes, chunk, &wrote, nullptr)) return std::unexpected(last_system_error());
        bytes += wrote;
        size -= wrote;
    }
    return {};
}

std::expected<void, SystemError> OutputFile::flush_handle() {
    if (!FlushFileBuffers(as_handle(handle_))) return std::unexpected(last_system_error());
    return {};
}

void OutputFile::close_handle() noexcept {
    if (handle_ != -1) CloseHandle(as_handle(std::exchange(handle_, -1)));
}

std::expected<InputFile, SystemError> InputFile::open(const std::filesystem::path& file) {
    HANDLE handle = CreateFileW(long_path(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_system_error());
    InputFile opened(reinterpret_cast<std::intptr_t>(handle));
    // Only a file on a disk is read: a device name (con, nul, aux) or a pipe at a path never holds the launcher.
    if (GetFileType(handle) != FILE_TYPE_DISK) return std::unexpected(SystemError{ERROR_NOT_A_FILE, std::string(NOT_A_FILE_TEXT)});
    return opened;
}

std::expected<std::size_t, SystemError> InputFile::read(void* data, std::size_t size) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(as_handle(handle_), data, chunk, &got, nullptr)) return std::unexpected(last_system_error());
    return got;
}

std::expected<void, SystemError> InputFile::seek(std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(as_handle(handle_), to, nullptr, FILE_BEGIN)) return std::unexpected(last_system_error());
    return {};
}

void InputFile::close() noexcept {
    if (handle_ != -1) CloseHandle(as_handle(std::exchange(handle_, -1)));
}

}  // namespace larkspire::platform
