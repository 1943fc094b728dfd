#include "core/names.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fmt/format.h>

#include "core/text.h"

namespace larkspire {

namespace {

bool has_word(std::string_view lowered, std::string_view word) {
    std::size_t i = 0;
    while (i < lowered.size()) {
        if (!is_ascii_alnum(lowered[i])) { ++i; continue; }
        std::size_t j = i;
        while (j < lowered.size() && is_ascii_alnum(lowered[j])) ++j;
        if (lowered.substr(i, j - i) == word) return true;
        i = j;
    }
    return false;
}

bool is_reserved_device_name(std::string_view stem) {
    static constexpr std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
    const std::string lowered = ascii_lower(stem);
    for (auto name : plain)
        if (lowered == name) return true;
    if (lowered.size() == 4 && (lowered.starts_with("com") || lowered.starts_with("lpt")))
        return lowered[3] >= '1' && lowered[3] <= '9';
    return false;
}

std::string_view trim_trailing_dots_and_spaces(std::string_view text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string display_name(std::string_view name, bool test) {
    const std::string_view trimmed = trim(name);
    if (!test) return std::string(trimmed);
    const std::string lowered = ascii_lower(trimmed);
    if (has_word(lowered, "test") || has_word(lowered, "ptr")) return std::string(trimmed);
    return std::string(trim(std::string(trimmed) + " PTR"));
}

std::string folder_name(std::string_view display) {
    std::string kept;
    kept.reserve(display.size());
    for (std::size_t i = 0; i < display.size(); ++i) {
        const auto b = static_cast<unsigned char>(display[i]);
        if (b < 0x20 || b == 0x7F) continue;
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (b == 0xC2 && i + 1 < display.size()) {
            const auto next = static_cast<unsigned char>(display[i + 1]);
            if (next >= 0x80 && next <= 0x9F) { ++i; continue; }
        }
        if (std::string_view("\"<>:/\\|?*").find(static_cast<char>(b)) != std::string_view::npos) continue;
        kept += static_cast<char>(b);
    }
    const std::string_view name = trim_trailing_dots_and_spaces(trim(kept));
    if (name.empty()) return "Diablo II realm";
    const std::size_t dot = name.find('.');
    const std::string_view stem = name.substr(0, dot);
    if (!is_reserved_device_name(stem)) return std::string(name);
    if (dot == std::string_view::npos) return fmt::format("{} realm", stem);
    return fmt::format("{} realm.{}", stem, name.substr(dot + 1));
}

std::string format_size(std::uint64_t bytes) {
    constexpr std::uint64_t kib = 1024, mib = kib * 1024, gib = mib * 1024;
    if (bytes >= gib) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f GB", static_cast<double>(bytes) / static_cast<double>(gib));
        return buffer;
    }
    if (bytes >= mib) return std::to_string((bytes + mib - 1) / mib) + " MB";
    const std::uint64_t k = (bytes + kib - 1) / kib;
    return std::to_string(k == 0 ? 1 : k) + " KB";
}

std::string file_count(std::uint64_t count) {
    return count == 1 ? std::string("1 file") : std::to_string(count) + " files";
}

std::string path_key(std::string_view path) {
    std::string key(path);
    for (char& c : key) c = (c == '\\') ? '/' : ascii_lower(c);
    return key;
}

bool is_players_settings_path(std::string_view path) { return path_key(path).starts_with("settings/"); }

bool is_launcher_record_path(std::string_view path) {
    const std::string key = path_key(path);
    return key == "realmfiles.txt" || key.starts_with("realm-backup/") || is_players_settings_path(path);
}

bool is_safe_relative_path(std::string_view path) {
    if (path.empty() || path.size() > 200) return false;
    if (path.front() == '/') return false;
    for (char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E) return false;
        if (std::string_view("\\:<>|?*\"").find(c) != std::string_view::npos) return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (part.empty() || part == "." || part == ".." || part.back() == '.' || part.back() == ' ') return false;
        // On Windows CON, aux.txt or LPT1.dll open a device, not a file, in any folder.
        std::string_view stem = part.substr(0, part.find('.'));
        while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
        if (is_reserved_device_name(stem)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string s = path.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::string generic_utf8_of(const std::filesystem::path& path) {
    const std::u8string s = path.generic_u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

bool has_unicode_name(const std::filesystem::path& path) {
    const auto& native = path.native();
    if constexpr (sizeof(std::filesystem::path::value_type) == 1) {
        return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(native.data()), native.size()));
    } else {
        for (std::size_t i = 0; i < native.size(); ++i) {
            const auto unit = static_cast<std::uint32_t>(native[i]);
            if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate with no high one before it
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 1 == native.size()) return false;
                const auto next = static_cast<std::uint32_t>(native[i + 1]);
                if (next < 0xDC00 || next > 0xDFFF) return false;
                ++i;
            }
        }
        return true;
    }
}

std::filesystem::path trimmed_folder(const std::filesystem::path& folder) {
    auto text = folder.native();
    const std::size_t root = folder.root_path().native().size();
    const auto is_separator = [](auto c) { return c == '/' || c == std::filesystem::path::preferred_separator; };
    while (text.size() > root && is_separator(text.back())) text.pop_back();
    return std::filesystem::path(std::move(text));
}

}  // namespace larkspire
