#include "platform/errors.h"

#include <windows.h>

#include <cerrno>

namespace larkspire::platform {

SystemError system_error_from(int native_code) {
    const auto code = static_cast<DWORD>(native_code);
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
    }
    if (buffer) LocalFree(buffer);
    if (text.empty()) text = "Windows error " + std::to_string(code);
    return {native_code, text};
}

SystemError system_error_from(const std::error_code& error) {
    if (error.category() == std::system_category()) return system_error_from(error.value());
    // An errno value: the Windows code that means the same, with Windows' own words for it.
    switch (error.value()) {
        case EACCES:
        case EPERM: return system_error_from(ERROR_ACCESS_DENIED);
        case ENOENT: return system_error_from(ERROR_FILE_NOT_FOUND);
        case ENOSPC: return system_error_from(ERROR_DISK_FULL);
        case EBUSY:
        case ETXTBSY: return system_error_from(ERROR_SHARING_VIOLATION);
        case EEXIST: return system_error_from(ERROR_ALREADY_EXISTS);
        case ENOEXEC: return system_error_from(ERROR_BAD_EXE_FORMAT);
        case ENOTEMPTY: return system_error_from(ERROR_DIR_NOT_EMPTY);
        case EROFS: return system_error_from(ERROR_WRITE_PROTECT);
        case ENAMETOOLONG: return system_error_from(ERROR_FILENAME_EXCED_RANGE);
        case EINVAL: return system_error_from(ERROR_INVALID_PARAMETER);
        default: return {10000 + error.value(), error.message()};  // outside the Windows codes the launcher names
    }
}

SystemError last_system_error() { return system_error_from(static_cast<int>(GetLastError())); }

}  // namespace larkspire::platform
