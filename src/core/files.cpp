#include "core/files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace larkspire {

std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected(std::string(std::strerror(errno)));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::unexpected(std::string(std::strerror(errno)));
    return std::move(bytes).str();
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    auto bytes = read_file_bytes(file);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace larkspire
