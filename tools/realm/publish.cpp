#include "realm/publish.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <fmt/format.h>

#include "core/art.h"
#include "core/manifest.h"
#include "core/names.h"
#include "core/chunks.h"
#include "net/file_chunks.h"
#include "net/sha256.h"
#include "platform/disk_file_system.h"
#include "realm/signing.h"

namespace larkspire::realm {

bool matches_pattern(std::string_view pattern, std::string_view path) {
    const std::string p = path_key(pattern), s = path_key(path);
    // Iterative glob with one backtrack point, enough for "*" and "?".
    std::size_t pi = 0, si = 0, star = std::string::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) { ++pi; ++si; }
        else if (pi < p.size() && p[pi] == '*') { star = pi++; mark = si; }
        else if (star != std::string::npos) { pi = star + 1; si = ++mark; }
        else return false;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

namespace {

// A copy beside the target first (the system's copy, which shares the blocks where the file system can, and still
// never changes with the admin's file), moved into place whole, so a half-copied file never stands under a hash.
std::expected<void, std::string> place_by_hash(const std::filesystem::path& file, const std::filesystem::path& target) {
    std::error_code ec;
    // A target that is the admin's own file (a hard link an older publish made) would change with it.
    if (std::filesystem::exists(target, ec) && !std::filesystem::equivalent(file, target, ec)) return {};
    auto temporary = target;
    temporary += ".tmp";
    platform::FileSystem& fs = platform::disk_file_system();
    auto placed = fs.copy(file, temporary);
    if (placed) placed = fs.replace(temporary, target);
    if (!placed) {
        (void)fs.remove(temporary);
        return std::unexpected(fmt::format("{} could not be written ({}).", utf8_of(target), placed.error().text));
    }
    return {};
}

}  // namespace

std::expected<Published, std::string> publish_folder(const std::filesystem::path& folder,
                                                     const std::filesystem::path& out,
                                                     const ManifestOptions& options) {
    Published published;
    if (options.sign_with && options.site.empty())
        return std::unexpected(std::string(
            "A signed list must name its site: give --site with the address the launcher is stamped with."));
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return std::unexpected(fmt::format("{} is not a folder.", utf8_of(folder)));
    std::filesystem::create_directories(out / "files", ec);
    if (ec) return std::unexpected(fmt::format("{} could not be made ({}).", utf8_of(out / "files"), ec.message()));

    std::vector<std::filesystem::path> found;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) found.push_back(it->path());
    if (ec) return std::unexpected(fmt::format("{} could not be read ({}).", utf8_of(folder), ec.message()));
    std::sort(found.begin(), found.end());

    nlohmann::json files = nlohmann::json::array();
    for (const auto& file : found) {
        const std::string path = generic_utf8_of(file.lexically_relative(folder));
        // A folder a launcher managed holds its records; the launcher would skip them anyway.
        if (is_launcher_record_path(path)) {
            published.left_out.push_back(path);
            continue;
        }
        if (!is_safe_relative_path(path))
            return std::unexpected(
                fmt::format("{} has a name the launcher will not write, so it cannot be listed.", path));
        const auto hash = sha256_file(platform::disk_file_system(), file);
        if (!hash) return std::unexpected(fmt::format("{} could not be read ({}).", utf8_of(file), hash.error()));
        const std::uint64_t size = std::filesystem::file_size(file, ec);
        if (ec) return std::unexpected(fmt::format("{} could not be read ({}).", utf8_of(file), ec.message()));
        if (auto placed = place_by_hash(file, out / "files" / *hash); !placed) return std::unexpected(placed.error());
        const bool owned = std::any_of(options.owned.begin(), options.owned.end(),
                                       [&](const std::string& pattern) { return matches_pattern(pattern, path); });
        nlohmann::json entry{{"path", path}, {"sha256", *hash}, {"size", size}, {"group", "realm"}};
        if (owned) entry["owned"] = true;
        // A large file's chunk index, a file of its own named by its hash, so a launcher that has an older copy
        // fetches it and brings down only the chunks that changed; an older launcher ignores the key.
        if (size >= CHUNKED_FROM) {
            const auto chunks = file_chunks(file, platform::disk_file_system(), FINE_CHUNKS);
            if (!chunks) return std::unexpected(fmt::format("{} could not be read ({}).", utf8_of(file), chunks.error()));
            const std::string index = chunk_index_bytes(shortened(*chunks, INDEX_HASH_BYTES));
            const std::string index_hash = sha256_bytes(index);
            const auto index_file = out / "files" / index_hash;
            if (!std::filesystem::exists(index_file, ec))
                if (auto written = write_replacing(index_file, index, platform::disk_file_system()); !written)
                    return std::unexpected(
                        fmt::format("{} could not be written ({}).", utf8_of(index_file), written.error().text));
            entry["chunk_index"] = {{"sha256", index_hash}, {"size", index.size()}};
        }
        files.push_back(std::move(entry));
    }

    nlohmann::json document = options.extra.is_object() ? options.extra : nlohmann::json::object();
    document["format"] = MANIFEST_FORMAT;
    document["realm"] = options.realm;
    document["address"] = options.address;
    document["site"] = options.site;
    document["revision"] = options.revision;
    document["start"] = {{"exe", options.exe}, {"args", options.args}};
    const std::size_t files_listed = files.size();
    document["files"] = std::move(files);
    if (options.sign_with) {
        // The art set the site serves at its fixed paths, named by hash, so the signature vouches for it too.
        for (const ArtEntry& entry : ART_ENTRIES) {
            const auto file = out / path_from_utf8(std::string(entry.site_path).substr(1));
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            const auto hash = sha256_file(platform::disk_file_system(), file);
            if (!hash) return std::unexpected(fmt::format("{} could not be read ({}).", utf8_of(file), hash.error()));
            const std::uint64_t size = std::filesystem::file_size(file, ec);
            if (ec) return std::unexpected(fmt::format("{} could not be read ({}).", utf8_of(file), ec.message()));
            if (auto placed = place_by_hash(file, out / "files" / *hash); !placed)
                return std::unexpected(placed.error());
            document["art"][std::string(entry.id)] = {{"sha256", *hash}, {"size", size}};
        }
        const auto list = publish_signed(out, std::move(document), *options.sign_with, options.valid_for);
        if (!list) return std::unexpected(list.error());
        published.serial = list->serial;
        published.expires = list->expires;
    } else {
        const std::string text = document.dump(2) + "\n";
        // What we publish must be what the launcher accepts.
        if (auto parsed = parse_manifest(text); !parsed) return std::unexpected(parsed.error());
        if (auto written = write_whole(out / "manifest.json", text); !written) return std::unexpected(written.error());
    }
    published.listed = files_listed;
    return published;
}

}  // namespace larkspire::realm
