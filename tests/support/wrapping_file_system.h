// A file system that hands every call to another one (the disk, or one in memory), first asking `before` whether
// to fail it instead. The fault and kill file systems of the tests are such wrappers: since the seam has no bodies,
// a call added to it does not compile here until it is forwarded, so no step of a job can slip past them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace larkspire::testing {

class WrappingFileSystem : public platform::FileSystem {
public:
    enum class Call {
        WriteFlushed, Append, ClearReadOnly, IsReadOnly, Replace, Copy, Remove, Truncate, RemoveEmptyFolder,
        CreateDirectories, Exists, FileSize, OpenOutput, SyncFolder, RemoveZoneIdentifier, MarkExecutable,
        ReadPieces, Read, ReadPart, List, Stat, ExistingCase, Resolved
    };
    // Whether the call changes what is on the disk (a mark included); the others only look.
    static bool changes(Call call) {
        switch (call) {
        case Call::WriteFlushed: case Call::Append: case Call::ClearReadOnly: case Call::Replace: case Call::Copy:
        case Call::Remove: case Call::Truncate: case Call::RemoveEmptyFolder: case Call::CreateDirectories:
        case Call::OpenOutput: case Call::RemoveZoneIdentifier: case Call::MarkExecutable:
            return true;
        default:
            return false;
        }
    }

    explicit WrappingFileSystem(platform::FileSystem& inner) : inner_(inner) {}

    std::expected<void, platform::SystemError> write_flushed(const std::filesystem::path& f, std::string_view b) override {
        if (auto e = before(Call::WriteFlushed, f)) return std::unexpected(*e);
        return inner_.write_flushed(f, b);
    }
    std::expected<void, platform::SystemError> append(const std::filesystem::path& f, std::string_view b,
                                                      bool flush) override {
        if (auto e = before(Call::Append, f)) return std::unexpected(*e);
        return inner_.append(f, b, flush);
    }
    std::expected<void, platform::SystemError> clear_read_only(const std::filesystem::path& f) override {
        if (auto e = before(Call::ClearReadOnly, f)) return std::unexpected(*e);
        return inner_.clear_read_only(f);
    }
    bool is_read_only(const std::filesystem::path& f) override {
        if (before(Call::IsReadOnly, f)) return false;
        return inner_.is_read_only(f);
    }
    std::expected<void, platform::SystemError> replace(const std::filesystem::path& a,
                                                       const std::filesystem::path& b) override {
        if (auto e = before(Call::Replace, a, b)) return std::unexpected(*e);
        auto moved = inner_.replace(a, b);
        after(Call::Replace, a, b);
        return moved;
    }
    std::expected<void, platform::SystemError> copy(const std::filesystem::path& a, const std::filesystem::path& b,
                                                    const platform::CopyProgress& chunk = {}) override {
        if (auto e = before(Call::Copy, a, b)) return std::unexpected(*e);
        return inner_.copy(a, b, chunk);
    }
    std::expected<void, platform::SystemError> remove(const std::filesystem::path& f) override {
        if (auto e = before(Call::Remove, f)) return std::unexpected(*e);
        return inner_.remove(f);
    }
    std::expected<void, platform::SystemError> truncate(const std::filesystem::path& f, std::uint64_t size) override {
        if (auto e = before(Call::Truncate, f)) return std::unexpected(*e);
        return inner_.truncate(f, size);
    }
    std::expected<void, platform::SystemError> remove_empty_folder(const std::filesystem::path& f) override {
        if (auto e = before(Call::RemoveEmptyFolder, f)) return std::unexpected(*e);
        return inner_.remove_empty_folder(f);
    }
    std::expected<void, platform::SystemError> create_directories(const std::filesystem::path& f) override {
        if (auto e = before(Call::CreateDirectories, f)) return std::unexpected(*e);
        return inner_.create_directories(f);
    }
    std::expected<bool, platform::SystemError> exists(const std::filesystem::path& f) override {
        if (auto e = before(Call::Exists, f)) return std::unexpected(*e);
        return inner_.exists(f);
    }
    std::expected<std::uint64_t, platform::SystemError> file_size(const std::filesystem::path& f) override {
        if (auto e = before(Call::FileSize, f)) return std::unexpected(*e);
        return inner_.file_size(f);
    }
    std::expected<platform::OutputFile, platform::SystemError> open_output(const std::filesystem::path& f,
                                                                           platform::OutputFile::Mode mode) override {
        if (auto e = before(Call::OpenOutput, f)) return std::unexpected(*e);
        return inner_.open_output(f, mode);
    }
    void sync_folder(const std::filesystem::path& f) override {
        if (!before(Call::SyncFolder, f)) inner_.sync_folder(f);
    }
    void remove_zone_identifier(const std::filesystem::path& f) override {
        if (!before(Call::RemoveZoneIdentifier, f)) inner_.remove_zone_identifier(f);
    }
    std::expected<void, platform::SystemError> mark_executable(const std::filesystem::path& f) override {
        if (auto e = before(Call::MarkExecutable, f)) return std::unexpected(*e);
        return inner_.mark_executable(f);
    }
    std::expected<std::uint64_t, platform::SystemError> read_pieces(const std::filesystem::path& f,
                                                                    const platform::ReadPiece& piece) override {
        if (auto e = before(Call::ReadPieces, f)) return std::unexpected(*e);
        return inner_.read_pieces(f, piece);
    }
    std::expected<std::string, platform::SystemError> read(const std::filesystem::path& f) override {
        if (auto e = before(Call::Read, f)) return std::unexpected(*e);
        return inner_.read(f);
    }
    std::expected<std::string, platform::SystemError> read_part(const std::filesystem::path& f, std::uint64_t offset,
                                                                std::uint64_t size) override {
        if (auto e = before(Call::ReadPart, f)) return std::unexpected(*e);
        return inner_.read_part(f, offset, size);
    }
    std::expected<std::vector<platform::FolderEntry>, platform::SystemError> list(
        const std::filesystem::path& f) override {
        if (auto e = before(Call::List, f)) return std::unexpected(*e);
        return inner_.list(f);
    }
    std::optional<platform::PathInfo> stat(const std::filesystem::path& f) override {
        if (before(Call::Stat, f)) return std::nullopt;
        return inner_.stat(f);
    }
    std::filesystem::path existing_case(const std::filesystem::path& base, std::string_view relative) override {
        if (before(Call::ExistingCase, base)) return base / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
        return inner_.existing_case(base, relative);
    }
    std::optional<std::filesystem::path> resolved(const std::filesystem::path& f) override {
        if (before(Call::Resolved, f)) return std::nullopt;
        return inner_.resolved(f);
    }

    platform::FileSystem& inner() { return inner_; }

protected:
    // The error to give instead of making the call; nothing: the call is made.
    virtual std::optional<platform::SystemError> before(Call, const std::filesystem::path&,
                                                        const std::filesystem::path& = {}) {
        return std::nullopt;
    }
    // Told once a move was made.
    virtual void after(Call, const std::filesystem::path&, const std::filesystem::path&) {}

private:
    platform::FileSystem& inner_;
};

}  // namespace larkspire::testing
