// The home page's words and pictures as the realm gives them in its manifest's "home", with their limits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace larkspire {

struct PictureRef {
    std::string sha256;
    std::uint64_t size = 0;
    bool operator==(const PictureRef&) const = default;
};

struct PatchNote {
    std::string version;
    std::string url;  // empty unless it is a web link
    std::string headline;
    std::string summary;
};

struct NewsCard {
    std::string title;
    std::string url;
    std::string tag;
    std::optional<PictureRef> image;
};

struct HomeContent {
    std::string title;
    std::string subtitle;
    std::optional<PictureRef> art;
    std::optional<PatchNote> patch;
    std::vector<NewsCard> cards;  // at most three
};

inline constexpr std::uint64_t PICTURE_SIZE_LIMIT = 16'777'216;

// Absent or not an object: every field empty.
HomeContent read_home(const nlohmann::json& home);

// A JSON string, trimmed, cut to at most `limit` characters (Unicode scalar values) with U+2026 at the cut.
std::string home_text(const nlohmann::json* value, std::size_t limit);

// Text cut to `limit` characters the same way (the realm list's names use it too).
std::string cut_text(std::string_view text, std::size_t limit);

std::optional<PictureRef> read_picture_ref(const nlohmann::json* value);

// http(s), a host, at most 400 bytes, printable ASCII without spaces or double quotes.
bool is_web_link(std::string_view text);

}  // namespace larkspire
