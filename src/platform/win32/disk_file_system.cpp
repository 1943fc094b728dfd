#include "platform/disk_file_system.h"

#include <windows.h>

#include "core/names.h"
#include "platform/win32/wide.h"


namespace larkspire::platform {

namespace {

// Windows refuses to replace or delete a file another program holds open with "access denied" as often as with a
// sharing violation (a running program's own files, or a file opened without delete sharing). Opened with no
// sharing at all, a file in use gives the sharing violation: the error is then told as that, so the caller knows
// the file is in use and not refused by a right or an antivirus.
SystemError refusal_for(const std::filesystem::path& file) {
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED) return system_error_from(static_cast<int>(error));
    const HANDLE probe = CreateFileW(long_path(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return system_error_from(static_cast<int>(error));
    }
    const DWORD why = GetLastError();
    return system_error_from(static_cast<int>(why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION ? why : error));
}

}  // namespace

std::expected<void, SystemError> DiskFileSystem::clear_read_only(const std::filesystem::path& file) {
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

bool DiskFileSystem::is_read_only(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(long_path(file).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::expected<void, SystemError> DiskFileSystem::replace(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) {
    if (!MoveFileExW(long_path(from).c_str(), long_path(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::unexpected(refusal_for(to));
    return {};
}

std::expected<void, SystemError> DiskFileSystem::copy(const std::filesystem::path& from, const std::filesystem::path& to,
                                                  const CopyProgress& chunk) {
    return copy_by_reading(from, to, chunk);
}

std::expected<void, SystemError> DiskFileSystem::remove(const std::filesystem::path& file) {
    if (!DeleteFileW(long_path(file).c_str())) return std::unexpected(refusal_for(file));
    return {};
}

void DiskFileSystem::sync_folder(const std::filesystem::path&) {}  // MOVEFILE_WRITE_THROUGH already waits for the disk

void DiskFileSystem::remove_zone_identifier(const std::filesystem::path& file) {
    std::wstring stream = long_path(file) + L":Zone.Identifier";
    DeleteFileW(stream.c_str());
}

std::expected<void, SystemError> DiskFileSystem::mark_executable(const std::filesystem::path&) {
    return {};  // any file with a program's name runs here
}

std::optional<PathInfo> DiskFileSystem::stat(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(long_path(path).c_str(), GetFileExInfoStandard, &data)) {
        // A link that leads nowhere is still something at the path.
        std::error_code ec;
        if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::symlink)
            return PathInfo{PathInfo::Kind::Other, 0, 0, true};
        return std::nullopt;
    }
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // FILETIME counts 100 ns from 1601; 11644473600 seconds lie between 1601 and 1970.
    const auto since_1970 = static_cast<std::int64_t>(ticks / 10'000) - 11'644'473'600'000LL;
    const std::int64_t ms = since_1970 < 0 ? 0 : since_1970;
    // A symbolic link or a junction: the attributes are the link's own.
    const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathInfo{PathInfo::Kind::Folder, 0, ms, link};
    const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return PathInfo{PathInfo::Kind::File, size, ms, link};
}

DiskFileSystem& disk_file_system() {
    static DiskFileSystem disk;
    return disk;
}

std::filesystem::path DiskFileSystem::existing_case(const std::filesystem::path& base, std::string_view relative) {
    return base / path_from_utf8(relative);  // the file system itself ignores letter case
}

std::optional<std::filesystem::path> DiskFileSystem::resolved(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path existing = std::filesystem::absolute(path, ec);
    if (ec) return std::nullopt;
    std::filesystem::path rest;
    // The nearest part that exists is asked of the system; what is below it does not exist, so has no links.
    while (!std::filesystem::exists(existing, ec)) {
        if (existing == existing.parent_path()) return std::nullopt;
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
    const HANDLE handle = CreateFileW(long_path(existing).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::wstring text(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, text.data(), static_cast<DWORD>(text.size()), VOLUME_NAME_DOS);
    if (length >= text.size()) {
        text.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, text.data(), static_cast<DWORD>(text.size()), VOLUME_NAME_DOS);
    }
    CloseHandle(handle);
    if (length == 0 || length >= text.size()) return std::nullopt;
    text.resize(length);
    if (text.starts_with(L"\\\\?\\UNC\\")) text = L"\\\\" + text.substr(8);
    else if (text.starts_with(L"\\\\?\\")) text = text.substr(4);
    return rest.empty() ? std::filesystem::path(text) : std::filesystem::path(text) / rest;
}

}  // namespace larkspire::platform
