// The parts of the environment that are the same on every system.
#include "platform/environment.h"

#include <system_error>

namespace larkspire::platform {

std::filesystem::path absolute_path(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute;
}

}  // namespace larkspire::platform
