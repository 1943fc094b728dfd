// Reading a whole file as text.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace larkspire {

// The file's bytes, or the system's text for why they could not be read.
std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& file);

// Nothing when the file is missing or cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace larkspire
