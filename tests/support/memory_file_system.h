// A file system in memory for the jobs' tests: either system's name rules (Windows' letter case, or the exact
// names of Linux), and faults by call ("fail the Nth call") or by path, with a delay per call for the cancel tests.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "platform/file_system.h"
#include "platform/files.h"

namespace larkspire::testing {

class MemoryFileSystem : public platform::FileSystem {
public:
    enum class Names { ExactCase, AnyCase };  // Linux's rules, or Windows'
    explicit MemoryFileSystem(Names names = Names::ExactCase) : any_case_(names == Names::AnyCase) {}
    // A copy of the files and the name rules, with no faults and no calls counted: the same folder, again.
    MemoryFileSystem(const MemoryFileSystem& other) : any_case_(other.any_case_) {
        std::lock_guard lock(other.mutex_);
        nodes_ = other.nodes_;
        clock_ = other.clock_;
    }
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    // Faults. Calls are counted from 1 over every operation but existing_case; a failed call still counts.
    std::optional<std::size_t> fail_call;  // this call fails
    std::optional<std::string> fail_path;  // every call on a path that ends with this (as written, generic) fails
    platform::SystemError fault{platform::ERROR_DENIED, "Access is denied."};
    std::chrono::milliseconds latency{0};
    // When set, each counted call's path (and the second path of a move or copy), in order: which call a fault hit.
    std::vector<std::string>* trace = nullptr;
    std::size_t calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // For setting a folder up and looking at it afterwards.
    void put(const std::filesystem::path& file, std::string_view bytes) {
        std::lock_guard lock(mutex_);
        make_parents(file);
        Node& node = nodes_[key(file)];
        node = {false, std::string(bytes), ++clock_, false, file.generic_string(), false};
    }
    std::optional<std::string> bytes(const std::filesystem::path& file) const {
        std::lock_guard lock(mutex_);
        const auto found = nodes_.find(key(file));
        if (found == nodes_.end() || found->second.folder) return std::nullopt;
        return found->second.bytes;
    }
    // Every file below the folder, as their names were written, relative and generic.
    std::set<std::string> files_below(const std::filesystem::path& folder) const {
        std::lock_guard lock(mutex_);
        std::set<std::string> found;
        const std::string prefix = key(folder) + "/";
        for (const auto& [name, node] : nodes_)
            if (!node.folder && name.starts_with(prefix)) found.insert(node.written.substr(prefix.size()));
        return found;
    }

    std::expected<void, platform::SystemError> write_flushed(const std::filesystem::path& file,
                                                             std::string_view bytes) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(file)) return std::unexpected(*refused);
        return write_locked(file, bytes, false);
    }
    std::expected<void, platform::SystemError> append(const std::filesystem::path& file, std::string_view bytes,
                                                      bool) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(file)) return std::unexpected(*refused);
        return write_locked(file, bytes, true);
    }
    std::expected<void, platform::SystemError> clear_read_only(const std::filesystem::path& file) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(file)) return std::unexpected(*refused);
        if (Node* node = find(file)) node->read_only = false;
        return {};
    }
    bool is_read_only(const std::filesystem::path& file) override {
        std::lock_guard lock(mutex_);
        if (call(file)) return false;
        const Node* node = find(file);
        return node && node->read_only;
    }
    std::expected<void, platform::SystemError> replace(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(from, to)) return std::unexpected(*refused);
        const auto found = nodes_.find(key(from));
        if (found == nodes_.end() || found->second.folder) return std::unexpected(missing());
        if (!parent_there(to)) return std::unexpected(missing());
        if (const Node* there = find(to); there && (there->folder || there->read_only))
            return std::unexpected(platform::SystemError{platform::ERROR_DENIED, "Access is denied."});
        Node moved = std::move(found->second);
        nodes_.erase(found);
        moved.written = to.generic_string();
        nodes_[key(to)] = std::move(moved);
        return {};
    }
    std::expected<void, platform::SystemError> copy(const std::filesystem::path& from, const std::filesystem::path& to,
                                                    const platform::CopyProgress& chunk) override {
        std::string bytes;
        {
            std::lock_guard lock(mutex_);
            if (auto refused = call(from, to)) return std::unexpected(*refused);
            const Node* source = find(from);
            if (!source || source->folder) return std::unexpected(missing());
            bytes = source->bytes;
            if (auto made = write_locked(to, {}, false); !made) return made;
        }
        for (std::size_t at = 0; at < bytes.size() || at == 0; at += platform::COPY_CHUNK) {
            const std::string_view piece = std::string_view(bytes).substr(at, platform::COPY_CHUNK);
            {
                std::lock_guard lock(mutex_);
                if (auto made = write_locked(to, piece, true); !made) return made;
            }
            if (chunk && !chunk(piece.size()))
                return std::unexpected(platform::SystemError{platform::ERROR_STOPPED, "stopped by the launcher"});
            if (bytes.empty()) break;
        }
        return {};
    }
    std::expected<void, platform::SystemError> remove(const std::filesystem::path& file) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(file)) return std::unexpected(*refused);
        const auto found = nodes_.find(key(file));
        if (found == nodes_.end() || found->second.folder) return std::unexpected(missing());
        nodes_.erase(found);
        return {};
    }
    std::expected<void, platform::SystemError> truncate(const std::filesystem::path& file, std::uint64_t size) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(file)) return std::unexpected(*refused);
        Node* node = find(file);
        if (!node || node->folder) return std::unexpected(missing());
        node->bytes.resize(static_cast<std::size_t>(size));
        node->modified_ms = ++clock_;
        return {};
    }
    std::expected<void, platform::SystemError> remove_empty_folder(const std::filesystem::path& folder) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(folder)) return std::unexpected(*refused);
        const auto found = nodes_.find(key(folder));
        if (found == nodes_.end() || !found->second.folder) return std::unexpected(missing());
        const std::string prefix = found->first + "/";
        for (const auto& [name, node] : nodes_)
            if (name.starts_with(prefix))
                return std::unexpected(platform::SystemError{145, "The directory is not empty."});
        nodes_.erase(found);
        return {};
    }
    std::expected<void, platform::SystemError> create_directories(const std::filesystem::path& folder) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(folder)) return std::unexpected(*refused);
        if (const Node* node = find(folder); node && !node->folder)
            return std::unexpected(platform::SystemError{183, "Cannot create a file when that file already exists."});
        make_parents(folder / "x");
        return {};
    }
    std::expected<bool, platform::SystemError> exists(const std::filesystem::path& path) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(path)) return std::unexpected(*refused);
        return find(path) != nullptr;
    }
    std::expected<std::uint64_t, platform::SystemError> file_size(const std::filesystem::path& file) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(file)) return std::unexpected(*refused);
        const Node* node = find(file);
        if (!node || node->folder) return std::unexpected(missing());
        return node->bytes.size();
    }
    std::expected<platform::OutputFile, platform::SystemError> open_output(const std::filesystem::path& file,
                                                                           platform::OutputFile::Mode mode) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(file)) return std::unexpected(*refused);
        const bool append_to = mode == platform::OutputFile::Mode::Append;
        if (auto made = write_locked(file, {}, append_to); !made) return std::unexpected(made.error());
        return platform::OutputFile(std::make_unique<Sink>(*this, file));
    }
    void sync_folder(const std::filesystem::path&) override {}
    void remove_zone_identifier(const std::filesystem::path&) override {}
    std::expected<void, platform::SystemError> mark_executable(const std::filesystem::path& file) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(file)) return std::unexpected(*refused);
        Node* node = find(file);
        if (!node || node->folder) return std::unexpected(missing());
        node->executable = true;
        return {};
    }
    bool is_executable(const std::filesystem::path& file) const {
        std::lock_guard lock(mutex_);
        const auto found = nodes_.find(key(file));
        return found != nodes_.end() && found->second.executable;
    }
    // Made absolute from the root, as the disk makes a path absolute from the working folder; no links here.
    std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) override {
        std::lock_guard lock(mutex_);
        if (call(path)) return std::nullopt;
        return (path.is_absolute() ? path : std::filesystem::path("/") / path).lexically_normal();
    }

    std::expected<std::uint64_t, platform::SystemError> read_pieces(const std::filesystem::path& file,
                                                                    const platform::ReadPiece& piece) override {
        std::string bytes;
        {
            std::lock_guard lock(mutex_);
            if (auto refused = call(file)) return std::unexpected(*refused);
            const Node* node = find(file);
            if (!node || node->folder) return std::unexpected(missing());
            bytes = node->bytes;
        }
        for (std::size_t at = 0; at < bytes.size(); at += platform::COPY_CHUNK)
            if (piece && !piece(std::string_view(bytes).substr(at, platform::COPY_CHUNK)))
                return std::unexpected(platform::SystemError{platform::ERROR_STOPPED, "stopped by the launcher"});
        return bytes.size();
    }
    std::expected<std::string, platform::SystemError> read(const std::filesystem::path& file) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(file)) return std::unexpected(*refused);
        const Node* node = find(file);
        if (!node || node->folder) return std::unexpected(missing());
        return node->bytes;
    }
    std::expected<std::string, platform::SystemError> read_part(const std::filesystem::path& file, std::uint64_t offset,
                                                                std::uint64_t size) override {
        auto whole = read(file);
        if (!whole) return whole;
        if (offset >= whole->size()) return std::string();
        return whole->substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
    }
    std::expected<std::vector<platform::FolderEntry>, platform::SystemError> list(
        const std::filesystem::path& folder) override {
        std::lock_guard lock(mutex_);
        if (auto refused = call(folder)) return std::unexpected(*refused);
        const Node* there = find(folder);
        if (!there || !there->folder) return std::unexpected(missing());
        std::vector<platform::FolderEntry> entries;
        const std::string prefix = key(folder) + "/";
        for (const auto& [name, node] : nodes_)
            if (name.starts_with(prefix) && name.find('/', prefix.size()) == std::string::npos)
                entries.push_back({std::filesystem::path(node.written).filename(), info_of(node)});
        return entries;
    }
    std::optional<platform::PathInfo> stat(const std::filesystem::path& path) override {
        std::lock_guard lock(mutex_);
        if (call(path)) return std::nullopt;
        const Node* node = find(path);
        if (!node) return std::nullopt;
        return info_of(*node);
    }
    // Windows opens a name in any letter case as the same file; Linux's rules match each part missing as written
    // to an entry that differs from it only in ASCII letter case, as the launcher's own lookup does.
    std::filesystem::path existing_case(const std::filesystem::path& base, std::string_view relative) override {
        std::lock_guard lock(mutex_);
        if (any_case_) return platform::existing_case_by(
            base, relative, [](const std::filesystem::path&) { return true; },
            [](const std::filesystem::path&) { return std::vector<std::filesystem::path>{}; });
        return platform::existing_case_by(
            base, relative, [&](const std::filesystem::path& path) { return find(path) != nullptr; },
            [&](const std::filesystem::path& folder) {
                std::vector<std::filesystem::path> names;
                const std::string prefix = key(folder) + "/";
                for (const auto& [name, node] : nodes_)
                    if (name.starts_with(prefix) && name.find('/', prefix.size()) == std::string::npos)
                        names.push_back(std::filesystem::path(node.written).filename());
                return names;
            });
    }

private:
    struct Node {
        bool folder = false;
        std::string bytes;
        std::int64_t modified_ms = 0;
        bool read_only = false;
        std::string written;
        bool executable = false;  // the path as it was made, for the name a listing gives
    };

    class Sink : public platform::OutputSink {
    public:
        Sink(MemoryFileSystem& fs, std::filesystem::path file) : fs_(fs), file_(std::move(file)) {}
        std::expected<void, platform::SystemError> write(const void* data, std::size_t size) override {
            std::lock_guard lock(fs_.mutex_);
            if (auto refused = fs_.call(file_)) return std::unexpected(*refused);
            return fs_.write_locked(file_, std::string_view(static_cast<const char*>(data), size), true);
        }
        std::expected<void, platform::SystemError> flush_to_disk() override {
            std::lock_guard lock(fs_.mutex_);
            if (auto refused = fs_.call(file_)) return std::unexpected(*refused);
            return {};
        }
        void close() noexcept override {}

    private:
        MemoryFileSystem& fs_;
        std::filesystem::path file_;
    };

    std::string key(const std::filesystem::path& path) const {
        std::string text = path.lexically_normal().generic_string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        return any_case_ ? ascii_lower(text) : text;
    }
    Node* find(const std::filesystem::path& path) {
        const auto found = nodes_.find(key(path));
        return found == nodes_.end() ? nullptr : &found->second;
    }
    static platform::PathInfo info_of(const Node& node) {
        if (node.folder) return {platform::PathInfo::Kind::Folder, 0, 0};
        return {platform::PathInfo::Kind::File, node.bytes.size(), node.modified_ms};
    }
    static platform::SystemError missing() { return {platform::ERROR_FILE_MISSING, "The system cannot find the file specified."}; }
    bool parent_there(const std::filesystem::path& file) {
        const auto parent = file.lexically_normal().parent_path();
        if (parent.empty() || parent == parent.root_path()) return true;
        const Node* node = find(parent);
        return node && node->folder;
    }
    void make_parents(const std::filesystem::path& file) {
        for (auto folder = file.lexically_normal().parent_path(); !folder.empty() && folder != folder.root_path();
             folder = folder.parent_path()) {
            Node& node = nodes_[key(folder)];
            node.folder = true;
            if (node.written.empty()) node.written = folder.generic_string();
        }
    }
    std::expected<void, platform::SystemError> write_locked(const std::filesystem::path& file, std::string_view bytes,
                                                            bool at_end) {
        if (!parent_there(file)) return std::unexpected(missing());
        Node* node = find(file);
        if (node && (node->folder || node->read_only))
            return std::unexpected(platform::SystemError{platform::ERROR_DENIED, "Access is denied."});
        if (!node) {
            node = &nodes_[key(file)];
            node->written = file.generic_string();
        }
        if (!at_end) node->bytes.clear();
        node->bytes.append(bytes);
        node->modified_ms = ++clock_;
        return {};
    }
    // Counts the call and gives the fault it meets, if any.
    std::optional<platform::SystemError> call(const std::filesystem::path& path,
                                              const std::filesystem::path& other = {}) {
        ++calls_;
        if (trace) trace->push_back(path.generic_string() + (other.empty() ? "" : " -> " + other.generic_string()));
        if (latency.count() > 0) std::this_thread::sleep_for(latency);
        if (fail_call && *fail_call == calls_) return fault;
        if (fail_path) {
            const auto hit = [&](const std::filesystem::path& p) {
                return !p.empty() && p.generic_string().ends_with(*fail_path);
            };
            if (hit(path) || hit(other)) return fault;
        }
        return std::nullopt;
    }

    bool any_case_;
    mutable std::mutex mutex_;
    std::map<std::string, Node> nodes_;
    std::int64_t clock_ = 1'700'000'000'000;
    std::size_t calls_ = 0;
};

}  // namespace larkspire::testing
