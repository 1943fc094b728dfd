// What may be opened, the same on every system.
#include "platform/shell.h"

#include <system_error>

#include "core/home.h"
#include "core/names.h"

namespace larkspire::platform {

std::expected<void, SystemError> open_checked(std::string_view target);  // the system's side

std::expected<void, SystemError> open_target(std::string_view target) {
    std::error_code ec;
    if (!is_web_link(target) && !(!target.empty() && std::filesystem::exists(path_from_utf8(target), ec)))
        return std::unexpected(system_error_from(ERROR_FILE_MISSING));
    return open_checked(target);
}

}  // namespace larkspire::platform
