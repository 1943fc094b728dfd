#include "platform/file_system.h"

#include <windows.h>

#include "core/names.h"
#include "platform/win32/wide.h"


namespace larkspire::platform {

std::expected<void, SystemError> FileSystem::clear_read_only(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(long_path(file).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
        return std::unexpected(system_error_from(static_cast<int>(error)));
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return {};
    if (!SetFileAttributesW(long_path(file).c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
        return std::unexpected(last_system_error());
    return {};
}

bool FileSystem::is_read_only(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(long_path(file).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::expected<void, SystemError> FileSystem::replace(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) {
    if (!MoveFileExW(long_path(from).c_str(), long_path(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::unexpected(last_system_error());
    return {};
}

std::expected<void, SystemError> FileSystem::copy(const std::filesystem::path& from, const std::filesystem::path& to,
                                                  const std::function<void(std::uint64_t)>& chunk) {
    return copy_by_reading(from, to, chunk);
}

std::expected<void, SystemError> FileSystem::remove(const std::filesystem::path& file) {
    if (!DeleteFileW(long_path(file).c_str())) return std::unexpected(last_system_error());
    return {};
}

void FileSystem::sync_folder(const std::filesystem::path&) {}  // MOVEFILE_WRITE_THROUGH already waits for the disk

void FileSystem::remove_zone_identifier(const std::filesystem::path& file) {
    std::wstring stream = long_path(file) + L":Zone.Identifier";
    DeleteFileW(stream.c_str());
}

std::expected<void, SystemError> FileSystem::mark_executable(const std::filesystem::path&) {
    return {};  // any file with a program's name runs here
}

std::optional<FileStampInfo> file_stamp(const std::filesystem::path& file) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(long_path(file).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // FILETIME counts 100 ns from 1601; 11644473600 seconds lie between 1601 and 1970.
    const auto ms = static_cast<std::int64_t>(ticks / 10'000) - 11'644'473'600'000LL;
    return FileStampInfo{size, ms < 0 ? 0 : ms};
}

FileSystem& real_file_system() {
    static FileSystem real;
    return real;
}

std::filesystem::path existing_case(const std::filesystem::path& base, std::string_view relative) {
    return base / path_from_utf8(relative);  // the file system itself ignores letter case
}

}  // namespace larkspire::platform
