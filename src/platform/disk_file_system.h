// The system's own disk behind the file seam: POSIX calls here, Win32 ones on Windows. Only the programs' start
// (and tests of the disk itself) include this; everything else is handed a FileSystem.
#pragma once

#include "platform/file_system.h"

namespace larkspire::platform {

class DiskFileSystem final : public FileSystem {
public:
    std::expected<void, SystemError> write_flushed(const std::filesystem::path& file, std::string_view bytes) override;
    std::expected<void, SystemError> append(const std::filesystem::path& file, std::string_view bytes,
                                            bool flush_to_disk) override;
    std::expected<void, SystemError> clear_read_only(const std::filesystem::path& file) override;
    bool is_read_only(const std::filesystem::path& file) override;
    std::expected<void, SystemError> replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
    std::expected<void, SystemError> copy(const std::filesystem::path& from, const std::filesystem::path& to,
                                          const CopyProgress& chunk = {}) override;
    std::expected<void, SystemError> remove(const std::filesystem::path& file) override;
    std::expected<void, SystemError> truncate(const std::filesystem::path& file, std::uint64_t size) override;
    std::expected<void, SystemError> remove_empty_folder(const std::filesystem::path& folder) override;
    std::expected<void, SystemError> create_directories(const std::filesystem::path& folder) override;
    std::expected<bool, SystemError> exists(const std::filesystem::path& path) override;
    std::expected<std::uint64_t, SystemError> file_size(const std::filesystem::path& file) override;
    std::expected<OutputFile, SystemError> open_output(const std::filesystem::path& file, OutputFile::Mode mode) override;
    void sync_folder(const std::filesystem::path& folder) override;
    void remove_zone_identifier(const std::filesystem::path& file) override;
    std::expected<void, SystemError> mark_executable(const std::filesystem::path& file) override;
    std::expected<std::uint64_t, SystemError> read_pieces(const std::filesystem::path& file,
                                                          const ReadPiece& piece) override;
    std::expected<std::string, SystemError> read(const std::filesystem::path& file) override;
    std::expected<std::string, SystemError> read_part(const std::filesystem::path& file, std::uint64_t offset,
                                                      std::uint64_t size) override;
    std::expected<std::vector<FolderEntry>, SystemError> list(const std::filesystem::path& folder) override;
    std::optional<PathInfo> stat(const std::filesystem::path& path) override;
    std::filesystem::path existing_case(const std::filesystem::path& base, std::string_view relative) override;
    std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) override;
};

// The one disk the programs hand to everything they start.
DiskFileSystem& disk_file_system();

// DiskFileSystem::copy through a buffer of its own, where the system has no faster way.
std::expected<void, SystemError> copy_by_reading(const std::filesystem::path& from, const std::filesystem::path& to,
                                                 const CopyProgress& chunk);

}  // namespace larkspire::platform
