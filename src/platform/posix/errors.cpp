#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace larkspire::platform {

SystemError system_error_from(int native_code) {
    int code = native_code;
    switch (native_code) {
        case EACCES:
        case EPERM: code = ERROR_DENIED; break;
        case EBUSY:
        case ETXTBSY: code = ERROR_SHARING; break;
        case ENOENT: code = ERROR_FILE_MISSING; break;
        case ENOEXEC: code = ERROR_NOT_A_PROGRAM; break;
        case ENOSPC:
        case EDQUOT: code = ERROR_NO_SPACE; break;
        default: code = 10000 + native_code; break;  // outside the Windows codes the launcher names
    }
    return {code, std::strerror(native_code)};
}

SystemError last_system_error() { return system_error_from(errno); }

// Here both categories hold errno values.
SystemError system_error_from(const std::error_code& error) { return system_error_from(error.value()); }

}  // namespace larkspire::platform
