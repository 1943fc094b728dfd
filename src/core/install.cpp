#include "core/install.h"

#include <fmt/format.h>

#include "core/names.h"
#include "core/text.h"

namespace larkspire {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string_view without_trailing_separators(std::string_view text) {
    while (!text.empty() && is_separator(text.back())) text.remove_suffix(1);
    return text;
}

// Lower-cased, trailing separators dropped and one put back: so "C:\Games" is not taken to hold "C:\Games2".
std::string folder_prefix(const std::filesystem::path& folder) {
    std::string text = ascii_lower(without_trailing_separators(utf8_of(folder)));
    for (char& c : text)
        if (is_separator(c)) c = '/';
    return text + '/';
}

bool is_daily_log(std::string_view name) {
    if (!name.starts_with("d2") || !name.ends_with(".txt")) return false;
    const std::string_view digits = name.substr(2, name.size() - 6);
    if (digits.empty()) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<std::string_view> copy_skip_reason(std::string_view relative, InstallMode mode) {
    const std::string path = ascii_lower(relative);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    const bool copy = mode == InstallMode::Copy;
    const bool previous = mode == InstallMode::FromPrevious;

    // A character's key bindings come along from the previous launcher's game, whatever else is said of save/.
    if (previous && path.starts_with("save/") && path.find('/', 5) == std::string::npos && path.ends_with(".key"))
        return std::nullopt;
    if (previous && path == "realmfiles.txt") return "the other realm's file set record";
    if (previous && (name.ends_with(".realm-new") || name.ends_with(".part") || name.ends_with(".launcher-tmp")))
        return "a file the launcher left half done or waiting";
    if (!copy && !previous) return std::nullopt;
    if (path == "save" || path.starts_with("save/")) return "saved games, which stay with the clean install";
    if (path == "realm-backup" || path.starts_with("realm-backup/")) return "the first launcher's backups of replaced files";
    if (name.ends_with(".log")) return "logs";
    if (is_daily_log(name)) return "the game's own daily logs";
    constexpr std::string_view excel = "data/global/excel/";
    if (path.starts_with(excel) && path.find('/', excel.size()) == std::string::npos && path.ends_with(".bin"))
        return "tables compiled for another mod, which would hide the realm's";
    return std::nullopt;
}

std::optional<std::filesystem::path> default_target(const TargetChoice& choice) {
    if (!choice.source || choice.in_place) return std::nullopt;
    if (choice.picked) return choice.picked;
    const std::string source = utf8_of(*choice.source);
    const std::string& name = choice.realm_folder;

    std::string lowered = ascii_lower(source);
    for (char& c : lowered)
        if (c == '\\') c = '/';
    const std::size_t first = lowered.find('/');
    const std::string_view drive = std::string_view(lowered).substr(0, first);
    const std::string_view next = first == std::string::npos
                                      ? std::string_view()
                                      : std::string_view(lowered).substr(first + 1, lowered.find('/', first + 1) - first - 1);
    if (first != std::string::npos && drive.size() == 2 && drive[1] == ':' &&
        (next == "windows" || next == "program files" || next == "program files (x86)")) {
        const std::filesystem::path base = choice.local_app_data ? path_from_utf8(*choice.local_app_data) : std::filesystem::path();
        return base / "Programs" / path_from_utf8(name);
    }

    const std::size_t cut = source.find_last_of("\\/");
    if (cut == std::string::npos) return *choice.source / path_from_utf8(name);
    std::string target = source.substr(0, cut + 1) + name;
    if (ascii_lower(target) == ascii_lower(source)) target = fmt::format("{} (realm)", target);
    return path_from_utf8(target);
}

bool folders_nest(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string first = folder_prefix(a), second = folder_prefix(b);
    return first.starts_with(second) || second.starts_with(first);
}

bool same_folder(std::string_view a, std::string_view b) {
    return iequals_ascii(without_trailing_separators(a), without_trailing_separators(b));
}

}  // namespace larkspire
