#include "core/failure.h"

namespace larkspire {

int exit_code_of(FailureKind kind) {
    switch (kind) {
        case FailureKind::None: return 0;
        case FailureKind::Other: return 1;
        case FailureKind::Network: return 3;
        case FailureKind::SiteRefused: return 4;
        case FailureKind::Signature: return 5;
        case FailureKind::DiskFull: return 6;
        case FailureKind::InUse: return 7;
        case FailureKind::AccessDenied: return 8;
        case FailureKind::Internal: return 9;
        case FailureKind::Stopped: return 130;  // as a shell reports Ctrl+C
    }
    return 1;
}

FailureKind failure_kind_of_system_code(int code) {
    // The Windows codes themselves: core knows no platform header, and these never change.
    switch (code) {
        case 0: return FailureKind::Other;
        case 5: return FailureKind::AccessDenied;     // ERROR_ACCESS_DENIED
        case 32: case 33: return FailureKind::InUse;  // ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION
        case 39: case 112: return FailureKind::DiskFull;  // ERROR_HANDLE_DISK_FULL, ERROR_DISK_FULL
        case 995: return FailureKind::Stopped;        // ERROR_OPERATION_ABORTED
        default: return FailureKind::Other;
    }
}

}  // namespace larkspire
