#include "core/ini.h"

#include <algorithm>

#include "core/text.h"

namespace larkspire::ini {

namespace {

// Exactly these three count as white space in configuration text.
bool is_ini_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::size_t skip_space(std::string_view text, std::size_t from) {
    while (from < text.size() && is_ini_space(text[from])) ++from;
    return from;
}

std::size_t back_space(std::string_view text, std::size_t end, std::size_t floor) {
    while (end > floor && is_ini_space(text[end - 1])) --end;
    return end;
}

std::string_view trim_ini(std::string_view text) {
    const std::size_t start = skip_space(text, 0);
    return text.substr(start, back_space(text, text.size(), start) - start);
}

constexpr std::string_view bom_bytes = "\xEF\xBB\xBF";

// The lines of the first section of that name: [header, end of its body).
struct SectionSpan {
    std::size_t header = 0;
    std::size_t end = 0;
};

std::optional<SectionSpan> find_section(const IniDocument& document, std::string_view name) {
    const auto& lines = document.lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != IniLineKind::Section || !iequals_ascii(lines[i].name, name)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != IniLineKind::Section) ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> find_key(const IniDocument& document, const SectionSpan& span, std::string_view key) {
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        const IniLine& line = document.lines[i];
        if (line.kind == IniLineKind::Pair && iequals_ascii(line.key(), key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> separator_in(const IniDocument& document, std::size_t from, std::size_t to, bool backwards) {
    for (std::size_t n = 0; n < to - from; ++n) {
        const IniLine& line = document.lines[backwards ? to - 1 - n : from + n];
        if (line.kind == IniLineKind::Pair && !line.value().empty()) return std::string(line.separator());
    }
    return std::nullopt;
}

std::string first_separator(const IniDocument& document) {
    return separator_in(document, 0, document.lines.size(), false).value_or("=");
}

// Inserts new lines, each with the document's ending; at the very end of a document that ended without a
// line ending, it still does.
void insert_lines(IniDocument& document, std::size_t at, const std::vector<std::string>& texts) {
    if (texts.empty()) return;
    std::vector<IniLine> added;
    for (const auto& text : texts) added.push_back(classify(text, document.newline));
    auto& lines = document.lines;
    if (at == lines.size() && !lines.empty() && lines.back().ending.empty()) {
        lines.back().ending = document.newline;
        added.back().ending.clear();
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
}

std::string comment_text(std::string_view raw) {
    std::string_view text = raw.substr(skip_space(raw, 0));
    if (!text.empty() && text.front() == ';') text.remove_prefix(1);
    return std::string(trim_ini(text));
}

bool spans_lines(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

IniLine classify(std::string raw, std::string ending) {
    IniLine line;
    line.raw = std::move(raw);
    line.ending = std::move(ending);
    const std::string_view text = line.raw;
    const std::size_t first = skip_space(text, 0);
    if (first == text.size()) {
        line.kind = IniLineKind::Blank;
        return line;
    }
    if (text[first] == ';') {
        line.kind = IniLineKind::Comment;
        return line;
    }
    if (text[first] == '[') {
        const std::size_t close = text.rfind(']');
        if (close != std::string_view::npos && close > first) {
            line.kind = IniLineKind::Section;
            line.name = std::string(trim_ini(text.substr(first + 1, close - first - 1)));
            return line;
        }
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        line.kind = IniLineKind::Other;
        return line;
    }
    line.key_start = first;
    line.key_end = back_space(text, equals, first);
    if (line.key_end == line.key_start) {
        line.kind = IniLineKind::Other;
        line.key_end = 0;
        return line;
    }
    line.value_start = skip_space(text, equals + 1);
    line.value_end = back_space(text, text.size(), line.value_start);
    line.kind = IniLineKind::Pair;
    return line;
}

IniDocument parse(std::string_view text) {
    IniDocument document;
    if (text.starts_with(bom_bytes)) {
        document.bom = true;
        text.remove_prefix(bom_bytes.size());
    }
    document.lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    bool newline_known = false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            document.lines.push_back(classify(std::string(text.substr(start)), ""));
            break;
        }
        const bool crlf = feed > start && text[feed - 1] == '\r';
        const std::size_t end = crlf ? feed - 1 : feed;
        document.lines.push_back(classify(std::string(text.substr(start, end - start)), crlf ? "\r\n" : "\n"));
        if (!newline_known) {
            document.newline = crlf ? "\r\n" : "\n";
            newline_known = true;
        }
        start = feed + 1;
    }
    return document;
}

std::string serialize(const IniDocument& document) {
    std::size_t size = document.bom ? bom_bytes.size() : 0;
    for (const auto& line : document.lines) size += line.raw.size() + line.ending.size();
    std::string text;
    text.reserve(size);
    if (document.bom) text += bom_bytes;
    for (const auto& line : document.lines) {
        text += line.raw;
        text += line.ending;
    }
    return text;
}

std::optional<std::string> get(const IniDocument& document, std::string_view section, std::string_view key) {
    const auto span = find_section(document, section);
    if (!span) return std::nullopt;
    const auto at = find_key(document, *span, key);
    if (!at) return std::nullopt;
    return std::string(document.lines[*at].value());
}

bool set(IniDocument& document, std::string_view section, std::string_view key, std::string_view value,
         const std::vector<std::string>& comment_lines) {
    const std::string_view trimmed_key = trim_ini(key);
    if (trimmed_key.empty() || spans_lines(key) || key.find('=') != std::string_view::npos ||
        trimmed_key.front() == ';' || trimmed_key.front() == '[')
        return false;
    if (trim_ini(section).empty() || spans_lines(section) || section.find(']') != std::string_view::npos) return false;

    std::string clean(value);
    for (char& c : clean)
        if (c == '\r' || c == '\n') c = ' ';
    clean = std::string(trim_ini(clean));

    const auto span = find_section(document, section);
    if (span) {
        if (const auto at = find_key(document, *span, key)) {
            IniLine& line = document.lines[*at];
            line.raw.replace(line.value_start, line.value_end - line.value_start, clean);
            line.value_end = line.value_start + clean.size();
            return true;
        }
        std::size_t after = span->header + 1;
        for (std::size_t i = span->header + 1; i < span->end; ++i)
            if (document.lines[i].kind != IniLineKind::Blank) after = i + 1;
        const bool body_has_text = after > span->header + 1;
        const std::string separator =
            separator_in(document, span->header + 1, span->end, true).value_or(first_separator(document));
        std::vector<std::string> texts;
        if (!comment_lines.empty() && body_has_text) texts.emplace_back();
        texts.insert(texts.end(), comment_lines.begin(), comment_lines.end());
        texts.push_back(std::string(key) + separator + clean);
        insert_lines(document, after, texts);
        return true;
    }

    std::vector<std::string> texts;
    if (!document.lines.empty() && document.lines.back().kind != IniLineKind::Blank) texts.emplace_back();
    texts.push_back("[" + std::string(section) + "]");
    texts.insert(texts.end(), comment_lines.begin(), comment_lines.end());
    texts.push_back(std::string(key) + first_separator(document) + clean);
    insert_lines(document, document.lines.size(), texts);
    return true;
}

void remove(IniDocument& document, std::string_view section, std::string_view key) {
    while (true) {
        const auto span = find_section(document, section);
        if (!span) return;
        const auto at = find_key(document, *span, key);
        if (!at) return;
        const bool was_last_unended = *at + 1 == document.lines.size() && document.lines[*at].ending.empty();
        document.lines.erase(document.lines.begin() + static_cast<std::ptrdiff_t>(*at));
        if (was_last_unended && !document.lines.empty()) document.lines.back().ending.clear();
    }
}

std::vector<IniSectionView> sections(const IniDocument& document) {
    std::vector<IniSectionView> views;
    const auto& lines = document.lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == IniLineKind::Section) {
            views.push_back({lines[i].name, {}});
            continue;
        }
        if (views.empty() || lines[i].kind != IniLineKind::Pair) continue;
        IniEntry entry{std::string(lines[i].key()), std::string(lines[i].value()), {}, {}, {}};
        std::size_t first = i;
        while (first > 0 && lines[first - 1].kind == IniLineKind::Comment) --first;
        for (std::size_t c = first; c < i; ++c) {
            entry.comments.push_back(comment_text(lines[c].raw));
            entry.comment_lines.push_back(lines[c].raw);
        }
        if (!entry.comments.empty()) entry.shared_comments = entry.comments;
        else if (i > 0 && lines[i - 1].kind == IniLineKind::Pair && !views.back().entries.empty())
            entry.shared_comments = views.back().entries.back().shared_comments;
        views.back().entries.push_back(std::move(entry));
    }
    return views;
}

DecodedText decode(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return {std::string(bytes), TextEncoding::Utf8};
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return {std::move(text), TextEncoding::Latin1};
}

std::string encode(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) return std::string(text);
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + length > text.size()) length = text.size() - i;
        std::uint32_t code = b;
        if (length == 2) code = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
        bytes += (length <= 2 && code < 256) ? static_cast<char>(code) : '?';
        i += length;
    }
    return bytes;
}

}  // namespace larkspire::ini
