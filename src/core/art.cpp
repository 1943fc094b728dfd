#include "core/art.h"

#include <charconv>
#include <limits>
#include <vector>
#include <fmt/format.h>

#include "core/text.h"

namespace larkspire {

namespace {

constexpr std::uint64_t default_lifetime = 604'800;

// An unsigned decimal number that fits in 64 bits; a leading "+" is allowed, a lone sign is not.
std::optional<std::uint64_t> unsigned_number(std::string_view text) {
    if (text.starts_with("+")) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_hex64(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        const char l = ascii_lower(c);
        if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return false;
    }
    return true;
}

}  // namespace

const ArtEntry* find_art_entry(std::string_view id) {
    for (const auto& entry : ART_ENTRIES)
        if (entry.id == id) return &entry;
    return nullptr;
}

std::filesystem::path art_path(const std::filesystem::path& launcher_folder, std::string_view file) {
    return launcher_folder / "classic" / std::string(file);
}

std::filesystem::path picture_path(const std::filesystem::path& launcher_folder, std::string_view sha256) {
    return launcher_folder / "pictures" / std::string(sha256);
}

ArtIndex parse_art_index(std::string_view text) {
    ArtIndex index;
    if (!is_valid_utf8(text)) return index;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const auto w = split_words(text.substr(start, end - start));
        start = end + 1;
        if (w.size() < 3 || !find_art_entry(w[0])) continue;
        const auto fetched = unsigned_number(w[1]);
        const auto max_age = unsigned_number(w[2]);
        if (!fetched || !max_age) continue;
        ArtRecord record{*fetched, *max_age, std::nullopt};
        if (w.size() >= 4) {
            if (!is_hex64(w[3])) continue;
            record.sha256 = ascii_lower(w[3]);
        }
        index[std::string(w[0])] = record;
    }
    return index;
}

std::string art_index_text(const ArtIndex& index) {
    std::string text;
    for (const auto& [id, record] : index) {
        text += fmt::format("{} {} {}", id, record.fetched, record.max_age);
        if (record.sha256) text += " " + *record.sha256;
        text += "\r\n";
    }
    return text;
}

std::uint64_t cache_lifetime(const std::optional<std::string>& cache_control) {
    std::uint64_t number = default_lifetime;
    bool plain = cache_control.has_value();
    if (cache_control)
        for (char c : *cache_control) {
            const auto b = static_cast<unsigned char>(c);
            if (!(b == ' ' || b == '\t' || (b >= 0x21 && b <= 0x7E))) plain = false;
        }
    if (plain) {
        std::string_view value = *cache_control;
        std::size_t start = 0;
        while (start <= value.size()) {
            const std::size_t comma = std::min(value.find(',', start), value.size());
            const std::string_view piece = trim(value.substr(start, comma - start));
            start = comma + 1;
            const std::size_t equals = piece.find('=');
            if (equals == std::string_view::npos || !iequals_ascii(trim(piece.substr(0, equals)), "max-age")) continue;
            std::string_view digits = trim(piece.substr(equals + 1));
            while (!digits.empty() && digits.front() == '"') digits.remove_prefix(1);
            while (!digits.empty() && digits.back() == '"') digits.remove_suffix(1);
            if (const auto found = unsigned_number(digits)) {
                number = *found;
                break;
            }
        }
    }
    if (number <= 300) return 300;
    if (number > 2'592'000) return 2'592'000;
    return number;
}

bool content_looks_right(std::string_view body, bool font) {
    if (font)
        return body.size() > 12 && (body.starts_with("OTTO") || body.starts_with(std::string_view("\x00\x01\x00\x00", 4)) ||
                                    body.starts_with("true"));
    return body.size() >= 8 && body.starts_with("\x89PNG\r\n\x1a\n");
}

bool is_art_fresh(const ArtRecord* record, bool file_exists, std::uint64_t now) {
    if (!record || (record->sha256 && !file_exists)) return false;
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t until = record->max_age > max - record->fetched ? max : record->fetched + record->max_age;
    return record->fetched <= now && now < until;
}

}  // namespace larkspire
