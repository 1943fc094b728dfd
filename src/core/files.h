// Reading a whole file as text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace larkspire {

// Nothing when the file is missing or cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace larkspire
