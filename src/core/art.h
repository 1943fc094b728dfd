// The realm's art set and home pictures as cached in the launcher folder: the fixed table, the index of what
// was fetched when, and the rules for freshness and for what a picture or font must look like.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace larkspire {

struct ArtEntry {
    std::string_view id;
    std::string_view file;
    std::string_view site_path;
    bool font = false;
};

inline constexpr std::array<ArtEntry, 11> ART_ENTRIES = {{
    {"panel", "panel.png", "/art/classic/panel.png", false},
    {"titlebar", "titlebar.png", "/art/classic/titlebar.png", false},
    {"button", "button.png", "/art/classic/button.png", false},
    {"still-frame", "still-frame.png", "/art/classic/still-frame.png", false},
    {"rail-l", "rail-l.png", "/art/classic/rail-l.png", false},
    {"rail-c", "rail-c.png", "/art/classic/rail-c.png", false},
    {"rail-r", "rail-r.png", "/art/classic/rail-r.png", false},
    {"rail-m", "rail-m.png", "/art/classic/rail-m.png", false},
    {"logo", "logo.png", "/art/brand/logo.png", false},
    {"exocet", "exocet.otf", "/fonts/exocet.otf", true},
    {"formal", "formal.ttf", "/fonts/formal.ttf", true},
}};

const ArtEntry* find_art_entry(std::string_view id);
std::filesystem::path art_path(const std::filesystem::path& launcher_folder, std::string_view file);
std::filesystem::path picture_path(const std::filesystem::path& launcher_folder, std::string_view sha256);

struct ArtRecord {
    std::uint64_t fetched = 0;  // seconds since 1970 of the last usable answer
    std::uint64_t max_age = 0;
    std::optional<std::string> sha256;  // none: the site said there is no such file
    bool operator==(const ArtRecord&) const = default;
};

using ArtIndex = std::map<std::string, ArtRecord>;

ArtIndex parse_art_index(std::string_view text);
std::string art_index_text(const ArtIndex& index);

// The lifetime an answer's cache-control header gives, clamped to 5 minutes .. 30 days.
std::uint64_t cache_lifetime(const std::optional<std::string>& cache_control);

bool content_looks_right(std::string_view body, bool font);

// Fresh: recorded, its file there (or known absent), and now within [fetched, fetched + max_age).
bool is_art_fresh(const ArtRecord* record, bool file_exists, std::uint64_t now);

inline constexpr std::uint64_t ART_PICTURE_LIMIT = 2u << 20;
inline constexpr std::uint64_t ART_FONT_LIMIT = 4u << 20;

}  // namespace larkspire
