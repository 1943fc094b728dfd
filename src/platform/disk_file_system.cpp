// The parts of the disk behind the file seam that are the same on every system.
#include "platform/disk_file_system.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/files.h"

namespace larkspire::platform {

std::expected<void, SystemError> DiskFileSystem::write_flushed(const std::filesystem::path& file, std::string_view bytes) {
    auto out = OutputFile::open(file, OutputFile::Mode::Truncate);
    if (!out) return std::unexpected(out.error());
    if (auto wrote = out->write(bytes.data(), bytes.size()); !wrote) return std::unexpected(wrote.error());
    if (auto flushed = out->flush_to_disk(); !flushed) return std::unexpected(flushed.error());
    out->close();
    return {};
}

std::expected<void, SystemError> DiskFileSystem::append(const std::filesystem::path& file, std::string_view bytes,
                                                    bool flush_to_disk) {
    auto out = OutputFile::open(file, OutputFile::Mode::Append);
    if (!out) return std::unexpected(out.error());
    if (auto wrote = out->write(bytes.data(), bytes.size()); !wrote) return std::unexpected(wrote.error());
    if (flush_to_disk)
        if (auto flushed = out->flush_to_disk(); !flushed) return std::unexpected(flushed.error());
    out->close();
    return {};
}

std::expected<void, SystemError> DiskFileSystem::create_directories(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(system_error_from(ec));
    return {};
}

std::expected<void, SystemError> DiskFileSystem::truncate(const std::filesystem::path& file, std::uint64_t size) {
    std::error_code ec;
    std::filesystem::resize_file(file, size, ec);
    if (ec) return std::unexpected(system_error_from(ec));
    return {};
}

std::expected<void, SystemError> DiskFileSystem::remove_empty_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(folder, ec);
    if (ec) return std::unexpected(system_error_from(ec));
    // A link is not followed, and never removed as if it were the folder.
    if (status.type() != std::filesystem::file_type::directory) return std::unexpected(SystemError{ERROR_DENIED, "not a folder"});
    if (!std::filesystem::remove(folder, ec) || ec) return std::unexpected(ec ? system_error_from(ec) : SystemError{ERROR_DENIED, "not removed"});
    return {};
}

std::expected<bool, SystemError> DiskFileSystem::exists(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);  // links followed, as std::filesystem::exists does
    if (status.type() == std::filesystem::file_type::not_found) return false;
    if (ec) return std::unexpected(system_error_from(ec));
    return true;
}

std::expected<std::uint64_t, SystemError> DiskFileSystem::file_size(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return std::unexpected(system_error_from(ec));
    return static_cast<std::uint64_t>(size);
}

std::expected<OutputFile, SystemError> DiskFileSystem::open_output(const std::filesystem::path& file,
                                                               OutputFile::Mode mode) {
    return OutputFile::open(file, mode);
}

namespace {

// A piece's buffer, left as it comes: a zeroed one costs a page fault for each of its 256 pages even when the file
// is a few bytes long, and most files read whole are.
std::unique_ptr<char[]> piece_buffer() { return std::make_unique_for_overwrite<char[]>(COPY_CHUNK); }

}  // namespace

std::expected<std::uint64_t, SystemError> DiskFileSystem::read_pieces(const std::filesystem::path& file,
                                                                   const ReadPiece& piece) {
    auto in = InputFile::open(file);
    if (!in) return std::unexpected(in.error());
    const auto buffer = piece_buffer();
    std::uint64_t total = 0;
    for (;;) {
        const auto got = in->read(buffer.get(), COPY_CHUNK);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        total += *got;
        if (piece && !piece(std::string_view(buffer.get(), *got)))
            return std::unexpected(SystemError{ERROR_STOPPED, std::string(STOPPED_BY_LAUNCHER)});
    }
    return total;
}

std::expected<std::string, SystemError> DiskFileSystem::read(const std::filesystem::path& file) {
    std::string bytes;
    auto read = read_pieces(file, [&](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    if (!read) return std::unexpected(read.error());
    return bytes;
}

std::expected<std::string, SystemError> DiskFileSystem::read_part(const std::filesystem::path& file, std::uint64_t offset,
                                                              std::uint64_t size) {
    auto in = InputFile::open(file);
    if (!in) return std::unexpected(in.error());
    if (offset > 0)
        if (auto moved = in->seek(offset); !moved) return std::unexpected(moved.error());
    // Read straight into the result: a chunk of a large file is read this way for each one it holds.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto got = in->read(bytes.data() + done, bytes.size() - done);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        done += *got;
    }
    bytes.resize(done);
    return bytes;
}

std::expected<std::vector<FolderEntry>, SystemError> DiskFileSystem::list(const std::filesystem::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (auto info = stat(it->path())) {
            std::error_code link_ec;
            info->link = it->is_symlink(link_ec);
            entries.push_back({it->path().filename(), *info});
        }
    if (ec) return std::unexpected(system_error_from(ec));
    return entries;
}

std::expected<void, SystemError> copy_by_reading(const std::filesystem::path& from, const std::filesystem::path& to,
                                                 const CopyProgress& chunk) {
    // Each error is taken where it happened: anything called after a failure may change the thread's last error.
    auto in = InputFile::open(from);
    if (!in) return std::unexpected(in.error());
    auto out = OutputFile::open(to, OutputFile::Mode::Truncate);
    if (!out) return std::unexpected(out.error());
    const auto buffer = piece_buffer();
    for (;;) {
        const auto got = in->read(buffer.get(), COPY_CHUNK);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        if (auto wrote = out->write(buffer.get(), *got); !wrote) return std::unexpected(wrote.error());
        if (chunk && !chunk(*got)) return std::unexpected(SystemError{ERROR_STOPPED, std::string(STOPPED_BY_LAUNCHER)});
    }
    if (auto flushed = out->flush_to_disk(); !flushed) return std::unexpected(flushed.error());
    out->close();
    return {};
}

}  // namespace larkspire::platform
