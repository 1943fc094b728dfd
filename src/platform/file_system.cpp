// The parts of the file seam that are the same on every system.
#include "platform/file_system.h"

#include "platform/files.h"

namespace larkspire::platform {

std::expected<void, SystemError> FileSystem::write_flushed(const std::filesystem::path& file, std::string_view bytes) {
    auto out = OutputFile::open(file, OutputFile::Mode::Truncate);
    if (!out) return std::unexpected(last_system_error());
    if (!out->write(bytes.data(), bytes.size()) || !out->flush_to_disk()) return std::unexpected(last_system_error());
    out->close();
    return {};
}

}  // namespace larkspire::platform
