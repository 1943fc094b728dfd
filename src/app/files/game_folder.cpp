#include "app/files/game_folder.h"

#include <algorithm>
#include <system_error>

#include "core/names.h"
#include "core/text.h"

namespace larkspire {

namespace fs = std::filesystem;

FolderTop read_folder_top(const fs::path& folder, platform::FileSystem& files) {
    FolderTop top;
    const auto listed = files.list(folder);
    if (!listed) return top;
    const auto stamped = base::stamped_names();
    for (const auto& entry : *listed) {
        // Links that stand for folders are folders here too; anything that is not a file is left out.
        if (!entry.info.is_file()) continue;
        const std::string name = utf8_of(entry.name);
        top.files.push_back({name, entry.info.size});
        if (std::none_of(stamped.begin(), stamped.end(), [&](std::string_view s) { return iequals_ascii(s, name); }))
            continue;
        if (auto head = files.read_part(folder / entry.name, 0, base::HEAD_SIZE))
            top.heads.emplace_back(name, std::vector<unsigned char>(head->begin(), head->end()));
    }
    return top;
}

BaseCheck check_base_folder(const fs::path& folder, platform::FileSystem& files) {
    return base::check(read_folder_top(folder, files));
}

std::optional<fs::path> find_in_folder(const fs::path& folder, std::string_view name, platform::FileSystem& files) {
    const fs::path joined = folder / path_from_utf8(name);
    // Where names are case-sensitive, a file there under this exact name is the answer without a listing. On
    // Windows it may be there under another spelling, which only the listing tells.
#ifndef _WIN32
    if (files.exists(joined).value_or(false)) return joined;
#endif
    const auto listed = files.list(folder);
    if (!listed) return std::nullopt;
    std::optional<fs::path> found;
    for (const auto& entry : *listed)
        if (iequals_ascii(utf8_of(entry.name), name) && (!found || entry.name < found->filename())) found = folder / entry.name;
    return found;
}

fs::path located_in_folder(const fs::path& folder, std::string_view name, platform::FileSystem& files) {
    return find_in_folder(folder, name, files).value_or(folder / path_from_utf8(name));
}

std::expected<std::vector<ListedFile>, std::string> list_files_below(const fs::path& folder, platform::FileSystem& files) {
    std::vector<ListedFile> found;
    // Folders still to list, relative to `folder`; a link that stands for a folder is listed as neither and not
    // entered, so no loop of links can keep the walk going.
    std::vector<fs::path> pending{fs::path()};
    while (!pending.empty()) {
        const fs::path relative = std::move(pending.back());
        pending.pop_back();
        const auto listed = files.list(relative.empty() ? folder : folder / relative);
        if (!listed) return std::unexpected(listed.error().text);
        for (const auto& entry : *listed) {
            if (entry.info.is_folder()) {
                if (!entry.info.link) pending.push_back(relative / entry.name);
            } else if (entry.info.is_file()) {
                found.push_back({generic_utf8_of(relative / entry.name), entry.info.size});
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const ListedFile& a, const ListedFile& b) {
        return a.path != b.path ? a.path < b.path : a.size < b.size;
    });
    return found;
}

ResolutionMechanism choose_mechanism(const fs::path& game_folder, platform::FileSystem& files) {
    const auto d2mod = files.read(located_in_folder(game_folder, "D2Mod.ini", files));
    const bool dll = files.exists(located_in_folder(game_folder, "Resolution.dll", files)).value_or(false);
    return choose_mechanism(d2mod ? std::optional<std::string>(*d2mod) : std::nullopt, dll);
}

}  // namespace larkspire
