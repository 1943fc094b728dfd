// The parts of the file seam every file system shares.
#include "platform/file_system.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"

namespace larkspire::platform {

std::expected<std::string, std::string> read_bytes(FileSystem& fs, const std::filesystem::path& file) {
    auto bytes = fs.read(file);
    if (!bytes) return std::unexpected(bytes.error().text);
    return std::move(*bytes);
}

std::optional<std::string> read_if_there(FileSystem& fs, const std::filesystem::path& file) {
    auto bytes = fs.read(file);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

bool is_folder(FileSystem& fs, const std::filesystem::path& path) {
    const auto info = fs.stat(path);
    return info && info->is_folder();
}

std::filesystem::path walk_case(const std::filesystem::path& base, std::string_view relative,
                                const std::function<std::optional<std::filesystem::path>(const std::filesystem::path&,
                                                                                         const std::string&)>& entry) {
    std::filesystem::path found = base;
    bool matching = true;  // once a part has no entry, nothing below it has one either
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string part(relative.substr(start, end - start));
        start = end + 1;
        if (part.empty()) continue;
        const auto name = matching ? entry(found, part) : std::nullopt;
        if (!name) matching = false;
        found /= name ? *name : std::filesystem::path(part);
    }
    return found;
}

std::filesystem::path existing_case_by(const std::filesystem::path& base, std::string_view relative,
                                       const std::function<bool(const std::filesystem::path&)>& there,
                                       const std::function<std::vector<std::filesystem::path>(const std::filesystem::path&)>& names) {
    return walk_case(base, relative, [&](const std::filesystem::path& folder, const std::string& part) {
        if (there(folder / part)) return std::optional<std::filesystem::path>(part);
        // The first match in name order, so that two entries that differ only in case always give the same one.
        std::optional<std::filesystem::path> match;
        for (const auto& name : names(folder))
            if (iequals_ascii(name.string(), part) && (!match || name < *match)) match = name;
        return match;
    });
}

const CaseLookup::Folder& CaseLookup::listed(const std::filesystem::path& folder) {
    auto [found, added] = listed_.try_emplace(folder);
    if (added)
        if (const auto entries = fs_.list(folder))
            for (const auto& entry : *entries) {
                found->second.names.insert(entry.name);
                // The first match in name order, as existing_case gives it.
                auto [lower, first] = found->second.by_lower.try_emplace(ascii_lower(entry.name.string()), entry.name);
                if (!first && entry.name < lower->second) lower->second = entry.name;
            }
    return found->second;
}

std::filesystem::path CaseLookup::existing_case(const std::filesystem::path& base, std::string_view relative) {
    return walk_case(base, relative, [&](const std::filesystem::path& at, const std::string& part) {
        const Folder& folder = listed(at);
        if (folder.names.contains(part)) return std::optional<std::filesystem::path>(part);
        const auto match = folder.by_lower.find(ascii_lower(part));
        return match == folder.by_lower.end() ? std::nullopt : std::optional(match->second);
    });
}

bool CaseLookup::there(const std::filesystem::path& base, std::string_view relative) {
    const auto path = existing_case(base, relative);
    return listed(path.parent_path()).names.contains(path.filename());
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
