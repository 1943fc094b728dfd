#include "core/regfile.h"

#include <cstdio>
#include <fmt/format.h>

#include "core/text.h"
#include "core/utf16.h"

namespace larkspire {

namespace {

constexpr std::string_view header = "Windows Registry Editor Version 5.00";

// "..." with \\ and \" inside; the position after the closing quote, or npos.
std::size_t read_quoted(std::string_view line, std::size_t at, std::string& out) {
    if (at >= line.size() || line[at] != '"') return std::string_view::npos;
    for (std::size_t i = at + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            out += line[++i];
        } else if (line[i] == '"') {
            return i + 1;
        } else {
            out += line[i];
        }
    }
    return std::string_view::npos;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool read_hex_bytes(std::string_view text, std::string& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || text[i] == ' ' || text[i] == '\t')) ++i;
        if (i == text.size()) break;
        if (i + 1 >= text.size()) return false;
        const int high = hex_value(text[i]), low = hex_value(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string hex_bytes(std::string_view data, std::size_t first_line_used) {
    // Registry Editor wraps hex data near 80 columns with a trailing backslash.
    std::string out;
    std::size_t column = first_line_used;
    for (std::size_t i = 0; i < data.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(data[i]));
        out += byte;
        column += 2;
        if (i + 1 < data.size()) {
            out += ',';
            ++column;
            if (column > 76) {
                out += "\\\r\n  ";
                column = 2;
            }
        }
    }
    return out;
}

std::string value_line(const RegValue& value) {
    std::string line = value.name.empty() ? "@" : quoted(value.name);
    line += '=';
    // As a quoted string only when that gives back these very bytes (one closing NUL, whole UTF-16, no NUL inside);
    // otherwise as hex(1), which keeps every byte.
    if (value.type == REG_SZ_TYPE) {
        const std::string text = reg_string_text(value.data);
        if (text.find('\0') == std::string::npos && reg_string_data(text) == value.data) return line + quoted(text);
    }
    if (value.type == REG_DWORD_TYPE && value.data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", number);
        return line + text;
    }
    line += value.type == REG_BINARY_TYPE ? std::string("hex:") : fmt::format("hex({}):", [&] {
        char text[12];
        std::snprintf(text, sizeof text, "%x", value.type);
        return std::string(text);
    }());
    return line + hex_bytes(value.data, line.size());
}

}  // namespace

std::string reg_string_data(std::string_view text) {
    std::u16string units = utf16_of(text);
    units += u'\0';
    return le_bytes_of(units);
}

std::string reg_string_text(std::string_view data) {
    std::u16string units = utf16_from_le_bytes(data);
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    return utf8_of_utf16(units);
}

std::vector<RegKey> parse_reg_file(std::string_view bytes) {
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        text = utf8_of_utf16(utf16_from_le_bytes(bytes.substr(2)));
    else if (bytes.starts_with("\xEF\xBB\xBF"))
        text = std::string(bytes.substr(3));
    else
        text = std::string(bytes);

    // Lines, with hex data continued over a trailing backslash joined back into one.
    std::vector<std::string> lines;
    std::string pending;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        start = end + 1;
        if (!pending.empty()) line = trim(line);
        if (line.ends_with('\\') && pending.size() + line.size() < (64u << 20)) {
            pending.append(line.substr(0, line.size() - 1));
            continue;
        }
        pending.append(line);
        lines.push_back(std::move(pending));
        pending.clear();
        if (end == text.size()) break;
    }

    std::vector<RegKey> keys;
    // Text is UTF-8 without NULs: a line with anything else is not one Windows could hold (a key with its values).
    const auto is_text = [](std::string_view line) { return is_valid_utf8(line) && line.find('\0') == line.npos; };
    bool skipping = false;  // under a key whose name is not text
    for (const auto& raw : lines) {
        const std::string_view line = trim(raw);
        if (line.empty() || line == header || line.starts_with(';')) continue;
        if (line.front() == '[' && line.back() == ']') {
            skipping = !is_text(line);
            if (!skipping) keys.push_back({std::string(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        if (keys.empty() || skipping || !is_text(line)) continue;
        RegValue value;
        std::size_t at = 0;
        if (line.front() == '@') at = 1;
        else if ((at = read_quoted(line, 0, value.name)) == std::string_view::npos) continue;
        if (at >= line.size() || line[at] != '=') continue;
        const std::string_view data = line.substr(at + 1);
        if (data.starts_with('"')) {
            std::string string;
            if (read_quoted(data, 0, string) == std::string_view::npos) continue;
            value.type = REG_SZ_TYPE;
            value.data = reg_string_data(string);
        } else if (data.starts_with("dword:")) {
            std::uint32_t number = 0;
            const std::string_view digits = data.substr(6);
            if (digits.size() != 8) continue;
            bool good = true;
            for (char c : digits) {
                const int v = hex_value(c);
                good = good && v >= 0;
                number = number << 4 | static_cast<std::uint32_t>(v < 0 ? 0 : v);
            }
            if (!good) continue;
            value.type = REG_DWORD_TYPE;
            for (int i = 0; i < 4; ++i) value.data += static_cast<char>(number >> (8 * i));
        } else if (data.starts_with("hex:")) {
            value.type = REG_BINARY_TYPE;
            if (!read_hex_bytes(data.substr(4), value.data)) continue;
        } else if (data.starts_with("hex(")) {
            const std::size_t close = data.find("):");
            if (close == std::string_view::npos) continue;
            std::uint32_t type = 0;
            bool good = close > 4;
            for (char c : data.substr(4, close - 4)) {
                const int v = hex_value(c);
                good = good && v >= 0;
                type = type << 4 | static_cast<std::uint32_t>(v < 0 ? 0 : v);
            }
            if (!good || !read_hex_bytes(data.substr(close + 2), value.data)) continue;
            value.type = type;
        } else {
            continue;
        }
        auto& values = keys.back().values;
        bool replaced = false;
        for (auto& existing : values)
            if (iequals_ascii(existing.name, value.name)) existing = value, replaced = true;
        if (!replaced) values.push_back(std::move(value));
    }
    return keys;
}

std::string reg_file_bytes(const std::vector<RegKey>& keys) {
    std::string text = std::string(header) + "\r\n";
    for (const auto& key : keys) {
        text += "\r\n[" + key.path + "]\r\n";
        for (const auto& value : key.values) text += value_line(value) + "\r\n";
    }
    return "\xFF\xFE" + le_bytes_of(utf16_of(text));
}

}  // namespace larkspire
