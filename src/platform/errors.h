// System errors as the launcher tells them: a Windows error code (mapped from errno elsewhere) and its text.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "core/failure.h"

namespace larkspire::platform {

inline constexpr int ERROR_FILE_MISSING = 2;     // ERROR_FILE_NOT_FOUND
inline constexpr int ERROR_PATH_MISSING = 3;     // ERROR_PATH_NOT_FOUND: a folder on the way is not there
inline constexpr int ERROR_DENIED = 5;           // ERROR_ACCESS_DENIED
inline constexpr int ERROR_SHARING = 32;         // ERROR_SHARING_VIOLATION
inline constexpr int ERROR_LOCK = 33;            // ERROR_LOCK_VIOLATION
inline constexpr int ERROR_NO_SPACE_HANDLE = 39;  // ERROR_HANDLE_DISK_FULL
inline constexpr int ERROR_NO_SPACE = 112;        // ERROR_DISK_FULL
inline constexpr int ERROR_NOT_A_PROGRAM = 193;  // ERROR_BAD_EXE_FORMAT
inline constexpr int ERROR_WRONG_MACHINE = 216;  // ERROR_EXE_MACHINE_TYPE_MISMATCH
inline constexpr int ERROR_STOPPED = 995;        // ERROR_OPERATION_ABORTED: the launcher stopped it
// What a transfer, a hash or a copy the launcher stopped says.
inline constexpr std::string_view STOPPED_BY_LAUNCHER = "stopped by the launcher";
// Where no Windows code says it (the customer bit, which Windows' own codes never carry): a Windows program on a
// system without Wine, and a Wine prefix that Wine cannot use.
inline constexpr int ERROR_WINE_MISSING = 0x20000001;
inline constexpr int ERROR_WINE_PREFIX = 0x20000002;
// Something at a path the launcher reads as a file that is not a plain file: a device, a pipe, a socket.
inline constexpr int ERROR_NOT_A_FILE = 0x20000003;
inline constexpr std::string_view NOT_A_FILE_TEXT = "it is not a plain file";
// One of the two wine codes above.
constexpr bool is_wine_code(int code) { return code == ERROR_WINE_MISSING || code == ERROR_WINE_PREFIX; }

struct SystemError {
    int code = 0;      // the Windows error code
    std::string text;  // the system's own description
};

// The last error of the calling thread (GetLastError, or errno mapped onto the Windows codes).
SystemError last_system_error();
SystemError system_error_from(int native_code);
// An error the standard library gave: a system-category code is the system's own, a generic one is an errno
// value (as std::filesystem gives on mingw), told in the same Windows codes.
SystemError system_error_from(const std::error_code& error);

// The kind of failure a system error is, for the decisions that must not read its text.
constexpr FailureKind failure_kind(const SystemError& error) {
    switch (error.code) {
        case ERROR_DENIED: return FailureKind::AccessDenied;
        case ERROR_SHARING: case ERROR_LOCK: return FailureKind::InUse;
        case ERROR_NO_SPACE_HANDLE: case ERROR_NO_SPACE: return FailureKind::DiskFull;
        case ERROR_STOPPED: return FailureKind::Stopped;
        default: return FailureKind::Other;
    }
}

}  // namespace larkspire::platform
