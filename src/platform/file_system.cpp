// The parts of the file seam that are the same on every system.
#include "platform/file_system.h"

#include <vector>

#include "platform/files.h"

namespace larkspire::platform {

std::expected<void, SystemError> FileSystem::write_flushed(const std::filesystem::path& file, std::string_view bytes) {
    auto out = OutputFile::open(file, OutputFile::Mode::Truncate);
    if (!out) return std::unexpected(out.error());
    if (auto wrote = out->write(bytes.data(), bytes.size()); !wrote) return std::unexpected(wrote.error());
    if (auto flushed = out->flush_to_disk(); !flushed) return std::unexpected(flushed.error());
    out->close();
    return {};
}

std::expected<void, SystemError> FileSystem::append(const std::filesystem::path& file, std::string_view bytes,
                                                    bool flush_to_disk) {
    auto out = OutputFile::open(file, OutputFile::Mode::Append);
    if (!out) return std::unexpected(out.error());
    if (auto wrote = out->write(bytes.data(), bytes.size()); !wrote) return std::unexpected(wrote.error());
    if (flush_to_disk)
        if (auto flushed = out->flush_to_disk(); !flushed) return std::unexpected(flushed.error());
    out->close();
    return {};
}

std::expected<void, SystemError> FileSystem::create_directories(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(system_error_from(ec));
    return {};
}

std::expected<bool, SystemError> FileSystem::exists(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);  // links followed, as std::filesystem::exists does
    if (status.type() == std::filesystem::file_type::not_found) return false;
    if (ec) return std::unexpected(system_error_from(ec));
    return true;
}

std::expected<std::uint64_t, SystemError> FileSystem::file_size(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return std::unexpected(system_error_from(ec));
    return static_cast<std::uint64_t>(size);
}

std::expected<OutputFile, SystemError> FileSystem::open_output(const std::filesystem::path& file,
                                                               OutputFile::Mode mode) {
    return OutputFile::open(file, mode);
}

std::expected<void, SystemError> copy_by_reading(const std::filesystem::path& from, const std::filesystem::path& to,
                                                 const CopyProgress& chunk) {
    // Each error is taken where it happened: anything called after a failure may change the thread's last error.
    auto in = InputFile::open(from);
    if (!in) return std::unexpected(in.error());
    auto out = OutputFile::open(to, OutputFile::Mode::Truncate);
    if (!out) return std::unexpected(out.error());
    std::vector<char> buffer(COPY_CHUNK);
    for (;;) {
        const auto got = in->read(buffer.data(), buffer.size());
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        if (auto wrote = out->write(buffer.data(), *got); !wrote) return std::unexpected(wrote.error());
        if (chunk && !chunk(*got)) return std::unexpected(SystemError{ERROR_STOPPED, std::string(STOPPED_BY_LAUNCHER)});
    }
    if (auto flushed = out->flush_to_disk(); !flushed) return std::unexpected(flushed.error());
    out->close();
    return {};
}

std::expected<void, SystemError> write_replacing(const std::filesystem::path& target, std::string_view bytes,
                                                 FileSystem& fs) {
    auto temporary = target;
    temporary += ".launcher-tmp";
    if (auto written = fs.write_flushed(temporary, bytes); !written) return std::unexpected(written.error());
    if (auto cleared = fs.clear_read_only(target); !cleared) return std::unexpected(cleared.error());
    if (auto moved = fs.replace(temporary, target); !moved) return std::unexpected(moved.error());
    fs.sync_folder(target.parent_path());
    return {};
}

}  // namespace larkspire::platform
