#include "app/files/launcher_files.h"

#include "app/files/fsops.h"
#include "platform/file_system.h"
#include "core/names.h"
#include "core/text.h"
#include "net/sha256.h"

namespace larkspire {

LauncherState read_state(const std::filesystem::path& launcher_folder, platform::FileSystem& fs) {
    const auto text = platform::read_if_there(fs, launcher_folder / STATE_FILE);
    return text ? parse_state(*text) : LauncherState{};
}

std::shared_ptr<const Manifest> last_heard_manifest(const LauncherState& state) {
    if (!state.last_manifest) return nullptr;
    auto manifest = parse_manifest(*state.last_manifest);
    return manifest ? std::make_shared<const Manifest>(std::move(*manifest)) : nullptr;
}

std::expected<void, platform::SystemError> write_state(const std::filesystem::path& launcher_folder,
                                                       const LauncherState& state, platform::FileSystem& fs) {
    return write_replacing(launcher_folder / STATE_FILE, state_text(state), fs);
}

std::string file_set_fingerprint(const std::vector<ManifestFile>& files) { return sha256_bytes(file_set_text(files)); }

std::string write_realm_files(const std::filesystem::path& game_folder, const std::vector<ManifestFile>& files,
                              platform::FileSystem& fs) {
    const std::string fingerprint = file_set_fingerprint(files);
    const auto target = game_folder / REALM_FILES;
    const std::string text = realm_files_text(fingerprint);
    if (const auto there = fs.read(target); there && *there == text) return fingerprint;  // already says so: nothing to replace
    // A read-only RealmFiles.txt was marked so by someone on purpose: it stays as it is, as a locked one does.
    if (fs.is_read_only(target)) return fingerprint;
    auto part = target;
    part += ".part";
    auto done = fs.write_flushed(part, text);
    if (done) done = fs.replace(part, target);
    if (!done) (void)fs.remove(part);
    return fingerprint;
}

namespace {
WrittenSet read_written_lines(const std::filesystem::path& launcher_folder, platform::FileSystem& fs) {
    const auto text = platform::read_if_there(fs, launcher_folder / WRITTEN_FILE);
    return text ? parse_written_set(*text) : WrittenSet{};
}
}  // namespace

WrittenSet read_written_set(const std::filesystem::path& launcher_folder, const std::filesystem::path& game_folder,
                            platform::FileSystem& fs) {
    return written_keys_for(read_written_lines(launcher_folder, fs), utf8_of(game_folder));
}

std::expected<void, platform::SystemError> write_written_set(const std::filesystem::path& launcher_folder,
                                                             const std::filesystem::path& game_folder,
                                                             const WrittenSet& written, platform::FileSystem& fs) {
    WrittenSet lines = written;
    lines.insert(written_folder_line(utf8_of(game_folder)));
    return write_replacing(launcher_folder / WRITTEN_FILE, written_set_text(lines), fs);
}

HashCache read_hash_cache(const std::filesystem::path& launcher_folder, platform::FileSystem& fs) {
    const auto text = fs.read(launcher_folder / HASH_CACHE_FILE);
    return text ? HashCache::parse(*text) : HashCache{};
}

std::expected<void, platform::SystemError> write_hash_cache(const std::filesystem::path& launcher_folder,
                                                            const HashCache& cache, platform::FileSystem& fs) {
    return write_replacing(launcher_folder / HASH_CACHE_FILE, cache.text(), fs);
}

FileHasher file_hasher(platform::FileSystem& fs, std::stop_token stop) {
    return [&fs, stop = std::move(stop)](const std::filesystem::path& file) -> std::expected<std::string, std::string> {
        Sha256 hash;
        if (const auto read = hash_file_into(fs, file, hash, stop); !read) return std::unexpected(read.error().text);
        return hash.finish();
    };
}

std::filesystem::path chunk_lists_folder(const std::filesystem::path& launcher_folder) {
    return launcher_folder / "chunks";
}

std::filesystem::path chunk_list_path(const std::filesystem::path& launcher_folder, std::string_view sha256) {
    return chunk_lists_folder(launcher_folder) / ascii_lower(sha256);
}

StampReader stamp_reader(platform::FileSystem& fs) {
    return [&fs](const std::filesystem::path& file) -> std::optional<FileStamp> {
        // A link has no stamp: what it leads to is not a file of the folder, so nothing is taken on trust for it.
        const auto info = fs.stat(file);
        if (!info || !info->is_file() || info->link) return std::nullopt;
        return FileStamp{info->size, info->modified_ms};
    };
}

}  // namespace larkspire
