// Environment variables, as UTF-8 text.
#pragma once

#include <optional>
#include <string>

namespace larkspire::platform {

// The variable's value, or nothing when it is unset or is not valid Unicode.
std::optional<std::string> environment_variable(const char* name);

}  // namespace larkspire::platform
