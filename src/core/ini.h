// Configuration text held line by line, so that what the launcher did not mean to change comes back byte for
// byte: comments, order, spelling, spacing, duplicates, line endings and a byte-order mark all survive.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

enum class IniLineKind { Blank, Comment, Section, Pair, Other };

struct IniLine {
    IniLineKind kind = IniLineKind::Blank;
    std::string raw;     // as read, without its ending
    std::string ending;  // "\r\n", "\n", or empty (the last line only)
    std::string name;    // a Section's name
    // A Pair's key and value as byte ranges of raw; the separator lies between them.
    std::size_t key_start = 0, key_end = 0, value_start = 0, value_end = 0;

    std::string_view key() const { return std::string_view(raw).substr(key_start, key_end - key_start); }
    std::string_view value() const { return std::string_view(raw).substr(value_start, value_end - value_start); }
    std::string_view separator() const { return std::string_view(raw).substr(key_end, value_start - key_end); }
};

struct IniDocument {
    std::vector<IniLine> lines;
    std::string newline = "\r\n";
    bool bom = false;
};

struct IniEntry {
    std::string key;
    std::string value;
    std::vector<std::string> comments;       // the comment lines right above, as texts
    std::vector<std::string> comment_lines;  // the same lines as written
    std::vector<std::string> shared_comments;
};

struct IniSectionView {
    std::string name;
    std::vector<IniEntry> entries;
};

enum class TextEncoding { Utf8, Latin1 };

struct DecodedText {
    std::string text;  // UTF-8
    TextEncoding encoding = TextEncoding::Utf8;
};

namespace ini {

IniDocument parse(std::string_view text);
std::string serialize(const IniDocument& document);

// The value as written in the first section of that name (names compare ignoring ASCII case).
std::optional<std::string> get(const IniDocument& document, std::string_view section, std::string_view key);

// Sets, or adds with comment_lines above it; false and no change for a name that could break the file.
bool set(IniDocument& document, std::string_view section, std::string_view key, std::string_view value,
         const std::vector<std::string>& comment_lines = {});

// Removes every line of the key in the first section of that name.
void remove(IniDocument& document, std::string_view section, std::string_view key);

std::vector<IniSectionView> sections(const IniDocument& document);

// UTF-8 when the bytes are valid UTF-8, else ISO-8859-1; encode writes the text back the same way.
DecodedText decode(std::string_view bytes);
std::string encode(std::string_view text, TextEncoding encoding);

// Classifies one line's text (without its ending).
IniLine classify(std::string raw, std::string ending);

}  // namespace ini

}  // namespace larkspire
