// The parts of the file seam that are the same on every system.
#include "platform/file_system.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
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

std::expected<void, SystemError> FileSystem::truncate(const std::filesystem::path& file, std::uint64_t size) {
    std::error_code ec;
    std::filesystem::resize_file(file, size, ec);
    if (ec) return std::unexpected(system_error_from(ec));
    return {};
}

std::expected<void, SystemError> FileSystem::remove_empty_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(folder, ec);
    if (ec) return std::unexpected(system_error_from(ec));
    // A link is not followed, and never removed as if it were the folder.
    if (status.type() != std::filesystem::file_type::directory) return std::unexpected(SystemError{ERROR_DENIED, "not a folder"});
    if (!std::filesystem::remove(folder, ec) || ec) return std::unexpected(ec ? system_error_from(ec) : SystemError{ERROR_DENIED, "not removed"});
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

namespace {

// A piece's buffer, left as it comes: a zeroed one costs a page fault for each of its 256 pages even when the file
// is a few bytes long, and most files read whole are.
std::unique_ptr<char[]> piece_buffer() { return std::make_unique_for_overwrite<char[]>(COPY_CHUNK); }

}  // namespace

std::expected<std::uint64_t, SystemError> FileSystem::read_pieces(const std::filesystem::path& file,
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

std::expected<std::string, SystemError> FileSystem::read(const std::filesystem::path& file) {
    std::string bytes;
    auto read = read_pieces(file, [&](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    if (!read) return std::unexpected(read.error());
    return bytes;
}

std::expected<std::string, SystemError> FileSystem::read_part(const std::filesystem::path& file, std::uint64_t offset,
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

std::expected<std::vector<FolderEntry>, SystemError> FileSystem::list(const std::filesystem::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (auto info = stat(it->path())) entries.push_back({it->path().filename(), *info});
    if (ec) return std::unexpected(system_error_from(ec));
    return entries;
}

std::optional<PathInfo> FileSystem::stat(const std::filesystem::path& path) {
    if (const auto stamp = file_stamp(path)) return PathInfo{PathInfo::Kind::File, stamp->size, stamp->modified_ms};
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::directory) {
        const auto written = std::filesystem::last_write_time(path, ec);
        std::int64_t ms = 0;
        if (!ec)
            ms = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::file_clock::to_sys(written).time_since_epoch())
                                               .count());
        return PathInfo{PathInfo::Kind::Folder, 0, ms};
    }
    if (!ec && status.type() != std::filesystem::file_type::not_found) return PathInfo{PathInfo::Kind::Other};
    // A link that leads nowhere is still something at the path.
    const auto link = std::filesystem::symlink_status(path, ec);
    if (!ec && link.type() == std::filesystem::file_type::symlink) return PathInfo{PathInfo::Kind::Other};
    return std::nullopt;
}

std::filesystem::path FileSystem::existing_case(const std::filesystem::path& base, std::string_view relative) {
    return platform::existing_case(base, relative);
}

std::expected<std::string, std::string> read_bytes(FileSystem& fs, const std::filesystem::path& file) {
    auto bytes = fs.read(file);
    if (!bytes) return std::unexpected(bytes.error().text);
    return std::move(*bytes);
}

std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& file) {
    return read_bytes(real_file_system(), file);
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    auto bytes = read_file_bytes(file);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::filesystem::path existing_case_by(const std::filesystem::path& base, std::string_view relative,
                                       const std::function<bool(const std::filesystem::path&)>& there,
                                       const std::function<std::vector<std::filesystem::path>(const std::filesystem::path&)>& names) {
    std::filesystem::path found = base;
    bool matching = true;  // once a part has no entry, nothing below it has one either
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string part(relative.substr(start, end - start));
        start = end + 1;
        if (part.empty()) continue;
        std::filesystem::path next = found / part;
        if (matching && !there(next)) {
            // The first match in name order, so that two entries that differ only in case always give the same one.
            std::optional<std::filesystem::path> match;
            for (const auto& name : names(found))
                if (iequals_ascii(name.string(), part) && (!match || name < *match)) match = name;
            if (match) next = found / *match;
            else matching = false;
        }
        found = std::move(next);
    }
    return found;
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
