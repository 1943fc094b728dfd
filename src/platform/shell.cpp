// What may be opened, the same on every system.
#include "platform/shell.h"

#include <system_error>

#include "core/home.h"
#include "core/names.h"
#include "core/text.h"

namespace larkspire::platform {

std::optional<std::string> open_checked(std::string_view target);  // the system's side

std::optional<std::string> open_target(std::string_view target) {
    std::error_code ec;
    if (!is_web_link(target) && !(!target.empty() && std::filesystem::exists(path_from_utf8(target), ec)))
        return fill("Windows could not open {} (code {}).", target, std::string("2"));
    return open_checked(target);
}

}  // namespace larkspire::platform
