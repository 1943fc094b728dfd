// The file operations whose failures the launcher must survive, behind one seam so tests can make each fail. The
// interface has no bodies: the system's disk is one implementation (disk_file_system.h, which only the programs'
// start reaches), a test's file system in memory another, and a wrapper must forward every call it does not change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"

namespace larkspire::platform {

// Told each copied chunk's size; false stops the copy there, which then fails with ERROR_STOPPED.
using CopyProgress = std::function<bool(std::uint64_t)>;
// Given each piece of a file as it is read; false stops the reading there, which then fails with ERROR_STOPPED.
using ReadPiece = std::function<bool(std::string_view)>;

// What is at a path: a regular file (with its size and modification time, ms since 1970), a folder (with its
// time), or something else (a link that leads nowhere, a device). `link`: the path itself is a symbolic link or
// junction, which the rest describes the target of.
struct PathInfo {
    enum class Kind { File, Folder, Other };
    Kind kind = Kind::File;
    std::uint64_t size = 0;
    std::int64_t modified_ms = 0;
    bool link = false;
    bool is_file() const { return kind == Kind::File; }
    bool is_folder() const { return kind == Kind::Folder; }
};

// One entry of a folder, as listing it gives it.
struct FolderEntry {
    std::filesystem::path name;
    PathInfo info;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Creates or truncates the file, writes every byte and flushes it to the disk.
    virtual std::expected<void, SystemError> write_flushed(const std::filesystem::path& file, std::string_view bytes) = 0;
    // Adds the bytes at the end of the file (made when missing); flushed to the disk itself when asked.
    virtual std::expected<void, SystemError> append(const std::filesystem::path& file, std::string_view bytes,
                                                    bool flush_to_disk) = 0;
    // Clears the read-only mark; a missing file is not an error.
    virtual std::expected<void, SystemError> clear_read_only(const std::filesystem::path& file) = 0;
    // Whether the file carries the read-only mark; false for a missing file.
    virtual bool is_read_only(const std::filesystem::path& file) = 0;
    // Moves a file over another, replacing it.
    virtual std::expected<void, SystemError> replace(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) = 0;
    // Copies a file in 1 MiB chunks into `to` (created or truncated), telling `chunk` each chunk's size, and
    // flushes it to the disk. A chunk callback that says stop leaves `to` part-written.
    virtual std::expected<void, SystemError> copy(const std::filesystem::path& from, const std::filesystem::path& to,
                                                  const CopyProgress& chunk = {}) = 0;
    virtual std::expected<void, SystemError> remove(const std::filesystem::path& file) = 0;
    // Cuts the file to this size.
    virtual std::expected<void, SystemError> truncate(const std::filesystem::path& file, std::uint64_t size) = 0;
    // Removes a folder that holds nothing; one that holds something is an error, and stays. A link is never
    // removed as if it were the folder.
    virtual std::expected<void, SystemError> remove_empty_folder(const std::filesystem::path& folder) = 0;
    // Makes the folder and any missing parents; a folder already there is not an error.
    virtual std::expected<void, SystemError> create_directories(const std::filesystem::path& folder) = 0;
    // Whether a file or folder is at the path (links followed); the error when the system cannot tell.
    virtual std::expected<bool, SystemError> exists(const std::filesystem::path& path) = 0;
    // A file's size; ERROR_FILE_MISSING when it is not there.
    virtual std::expected<std::uint64_t, SystemError> file_size(const std::filesystem::path& file) = 0;
    // A file to write a piece at a time (a download), as OutputFile::open opens it.
    virtual std::expected<OutputFile, SystemError> open_output(const std::filesystem::path& file,
                                                               OutputFile::Mode mode) = 0;
    // Makes a rename inside the folder survive a power cut, where the system needs that asked.
    virtual void sync_folder(const std::filesystem::path& folder) = 0;
    // Drops the mark that says a file came from the internet, where the system has one.
    virtual void remove_zone_identifier(const std::filesystem::path& file) = 0;
    // Lets a downloaded program run, where the system keeps that as a mark of the file.
    virtual std::expected<void, SystemError> mark_executable(const std::filesystem::path& file) = 0;

    // The file's bytes, read a piece at a time into `piece`; gives how many were read.
    virtual std::expected<std::uint64_t, SystemError> read_pieces(const std::filesystem::path& file,
                                                                  const ReadPiece& piece) = 0;
    // The whole file's bytes.
    virtual std::expected<std::string, SystemError> read(const std::filesystem::path& file) = 0;
    // Up to `size` bytes from `offset` on (fewer where the file ends first).
    virtual std::expected<std::string, SystemError> read_part(const std::filesystem::path& file, std::uint64_t offset,
                                                              std::uint64_t size) = 0;
    // What the folder holds, one level down, in no particular order.
    virtual std::expected<std::vector<FolderEntry>, SystemError> list(const std::filesystem::path& folder) = 0;
    // What is at the path (links followed); nothing when nothing is there or it cannot be looked at.
    virtual std::optional<PathInfo> stat(const std::filesystem::path& path) = 0;
    // The entry a relative path (UTF-8, parts between '/') names under a folder, as the system opens it. On
    // Windows names that differ only in letter case are one file; elsewhere each part missing as written is
    // matched to an existing entry whose name differs from it only in ASCII letter case, as Windows would. Parts
    // with no match stay as written, so the result is also where a new file goes.
    virtual std::filesystem::path existing_case(const std::filesystem::path& base, std::string_view relative) = 0;
    // The path made absolute and as the system reaches it, links and junctions followed, for the part of it that
    // exists (the rest appended as written); nothing when that cannot be told.
    virtual std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) = 0;
};

// The file's bytes through the file system, or the system's text for why they could not be read.
std::expected<std::string, std::string> read_bytes(FileSystem& fs, const std::filesystem::path& file);
// Nothing when the file is missing or cannot be read.
std::optional<std::string> read_if_there(FileSystem& fs, const std::filesystem::path& file);
// Whether a folder is at the path (links followed).
bool is_folder(FileSystem& fs, const std::filesystem::path& path);

// The target is afterwards either the old file or the new one, never a mix: the bytes go to the target's name
// with ".launcher-tmp" appended, are flushed to disk, and that file is moved over the target.
std::expected<void, SystemError> write_replacing(const std::filesystem::path& target, std::string_view bytes,
                                                 FileSystem& fs);

inline constexpr std::size_t COPY_CHUNK = std::size_t{1} << 20;

// existing_case for many paths while their folders do not change (a look over a folder, a pass over a ledger):
// each folder is listed once, however many paths are asked for below it, rather than once per path.
class CaseLookup {
public:
    explicit CaseLookup(FileSystem& fs) : fs_(fs) {}
    // The entry as existing_case names it.
    std::filesystem::path existing_case(const std::filesystem::path& base, std::string_view relative);
    // Whether anything is at the relative path, in any letter case where the system would match it.
    bool there(const std::filesystem::path& base, std::string_view relative);

private:
    struct Folder {
        std::set<std::filesystem::path> names;
        std::map<std::string, std::filesystem::path> by_lower;  // each name in ASCII lower case, the first in order
    };
    const Folder& listed(const std::filesystem::path& folder);
    FileSystem& fs_;
    std::map<std::filesystem::path, Folder> listed_;
};

// The walk existing_case makes through a relative path: `entry` names a part as it is in the folder (itself when it
// is there as written, else the first entry in name order that differs from it only in ASCII letter case), or
// nothing; from the first part with no entry on, the parts stay as written.
std::filesystem::path walk_case(const std::filesystem::path& base, std::string_view relative,
                                const std::function<std::optional<std::filesystem::path>(const std::filesystem::path&,
                                                                                         const std::string&)>& entry);
// The letter-case matching existing_case does, over any file system: `there` tells whether a path names an
// entry, `names` gives the names of a folder's entries.
std::filesystem::path existing_case_by(const std::filesystem::path& base, std::string_view relative,
                                       const std::function<bool(const std::filesystem::path&)>& there,
                                       const std::function<std::vector<std::filesystem::path>(const std::filesystem::path&)>& names);

}  // namespace larkspire::platform
