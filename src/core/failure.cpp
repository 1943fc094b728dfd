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

}  // namespace larkspire
