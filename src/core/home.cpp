#include "core/home.h"

#include <fmt/format.h>

#include "core/text.h"
#include "core/text.h"

namespace larkspire {

namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Byte offsets where each UTF-8 character starts (the text is valid UTF-8: it came from the JSON reader).
std::size_t offset_of_character(std::string_view text, std::size_t characters) {
    std::size_t offset = 0;
    for (std::size_t seen = 0; offset < text.size() && seen < characters; ++seen) {
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
    }
    return offset;
}

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

std::string cut_text(std::string_view text, std::size_t limit) {
    if (character_count(text) <= limit || limit == 0) return std::string(text);
    return std::string(text.substr(0, offset_of_character(text, limit - 1))) + "\xE2\x80\xA6";
}

std::string home_text(const nlohmann::json* value, std::size_t limit) {
    if (!value || !value->is_string()) return {};
    return cut_text(trim(value->get_ref<const std::string&>()), limit);
}

std::optional<PictureRef> read_picture_ref(const nlohmann::json* value) {
    const nlohmann::json* sha256 = value ? member(*value, "sha256") : nullptr;
    const nlohmann::json* size = value ? member(*value, "size") : nullptr;
    if (!sha256 || !sha256->is_string() || !is_sha256_text(sha256->get_ref<const std::string&>())) return std::nullopt;
    // A JSON integer (the reader gives non-negative ones as unsigned, a built value may be signed).
    if (!size || !size->is_number_integer()) return std::nullopt;
    if (size->is_number_unsigned() ? size->get<std::uint64_t>() == 0 : size->get<std::int64_t>() < 1) return std::nullopt;
    const auto bytes = size->get<std::uint64_t>();
    if (bytes > PICTURE_SIZE_LIMIT) return std::nullopt;
    return PictureRef{sha256->get<std::string>(), bytes};
}

bool is_web_link(std::string_view text) {
    if (text.size() > 400) return false;
    std::string_view rest;
    if (text.starts_with("https://")) rest = text.substr(8);
    else if (text.starts_with("http://")) rest = text.substr(7);
    else return false;
    if (rest.empty() || rest.find_first_of("/?#") == 0) return false;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x21 || b > 0x7E || c == '"') return false;
    }
    return true;
}

HomeContent read_home(const nlohmann::json& home) {
    HomeContent content;
    if (!home.is_object()) return content;
    content.title = home_text(member(home, "title"), 40);
    content.subtitle = home_text(member(home, "subtitle"), 40);
    content.art = read_picture_ref(member(home, "art"));

    if (const nlohmann::json* patch = member(home, "patch"); patch && patch->is_object()) {
        PatchNote note;
        note.version = home_text(member(*patch, "version"), 32);
        if (!note.version.empty()) {
            const nlohmann::json* url = member(*patch, "url");
            if (url && url->is_string() && is_web_link(url->get_ref<const std::string&>())) note.url = url->get<std::string>();
            note.headline = home_text(member(*patch, "headline"), 90);
            if (note.headline.empty()) note.headline = fmt::format("Patch {}", note.version);
            note.summary = home_text(member(*patch, "summary"), 320);
            content.patch = std::move(note);
        }
    }

    if (const nlohmann::json* cards = member(home, "cards"); cards && cards->is_array()) {
        for (const nlohmann::json& entry : *cards) {
            if (content.cards.size() == 3) break;
            if (!entry.is_object()) continue;
            NewsCard card;
            card.title = home_text(member(entry, "title"), 90);
            const nlohmann::json* url = member(entry, "url");
            if (card.title.empty() || !url || !url->is_string() || !is_web_link(url->get_ref<const std::string&>()))
                continue;
            card.url = url->get<std::string>();
            card.tag = home_text(member(entry, "tag"), 24);
            card.image = read_picture_ref(member(entry, "image"));
            content.cards.push_back(std::move(card));
        }
    }
    return content;
}

}  // namespace larkspire
