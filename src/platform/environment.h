// Environment variables, as UTF-8 text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace larkspire::platform {

// The variable's value, or nothing when it is unset or is not valid Unicode.
std::optional<std::string> environment_variable(const char* name);

// The path made absolute from the process's working folder, links left as written; as given when that fails.
std::filesystem::path absolute_path(const std::filesystem::path& path);

}  // namespace larkspire::platform
