#include "platform/environment.h"

#include <cstdlib>

#include "core/text.h"

namespace larkspire::platform {

std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    std::string text(value);
    if (!is_valid_utf8(text)) return std::nullopt;
    return text;
}

}  // namespace larkspire::platform
