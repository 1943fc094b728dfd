// libFuzzer target for redact: it never crashes, and the output is the input with some pieces replaced by the
// marker texts and nothing else changed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

#include "core/redact.h"

namespace {

void check_at(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "redact_fuzz: the property checked at line %d does not hold\n", line);
    std::abort();
}
#define check(condition) check_at((condition), __LINE__)

// The rules as written, one byte at a time: what the launcher's faster passes must give.
namespace reference {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool equal_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}
bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string marked_lines(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t at = line.find("Local IP:"), marker = 9;
        if (at == std::string_view::npos) at = line.find("Computer name:"), marker = 14;
        if (at == std::string_view::npos) out.append(line);
        else {
            out.append(line.substr(0, at + marker));
            out.append(" [hidden]");
            if (line.ends_with('\r')) out += '\r';
        }
        if (end == std::string_view::npos) return out;
        out += '\n';
        start = end + 1;
    }
}

std::string profiles(std::string_view text) {
    const std::string_view prefixes[] = {"\\users\\", "/users/", "\\documents and settings\\"};
    const std::string_view kept[] = {"public", "default", "default user", "all users", "[user]"};
    const std::string_view stops{"\\/\"'\r\n\t\0<>|", 11};
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string_view prefix;
        for (const auto p : prefixes)
            if (prefix.empty() && equal_folded(text.substr(i, p.size()), p)) prefix = p;
        if (prefix.empty()) {
            out += text[i++];
            continue;
        }
        out.append(text.substr(i, prefix.size()));
        i += prefix.size();
        std::size_t length = 0;
        while (i + length < text.size() && length < 128 && stops.find(text[i + length]) == std::string_view::npos) ++length;
        const std::string_view segment = text.substr(i, length);
        bool keep = segment.empty();
        for (const auto name : kept) keep = keep || equal_folded(segment, name);
        out.append(keep ? segment : std::string_view("[user]"));
        i += length;
    }
    return out;
}

std::string word(std::string_view text, std::string_view value, std::string_view replacement) {
    if (value.size() < 2) return std::string(text);
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (equal_folded(text.substr(i, value.size()), value) && (i == 0 || !is_alnum(text[i - 1])) &&
            (i + value.size() == text.size() || !is_alnum(text[i + value.size()]))) {
            out.append(replacement);
            i += value.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string addresses(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_digit(text[i]) || (i > 0 && (is_digit(text[i - 1]) || text[i - 1] == '.'))) {
            out += text[i++];
            continue;
        }
        std::size_t j = i;
        int groups[4] = {};
        bool ok = true;
        for (int g = 0; g < 4 && ok; ++g) {
            std::size_t n = 0;
            int v = 0;
            while (n < 3 && j + n < text.size() && is_digit(text[j + n])) v = v * 10 + (text[j + n++] - '0');
            if (n == 0 || v > 255) ok = false;
            j += n;
            groups[g] = v;
            if (ok && g < 3) {
                if (j < text.size() && text[j] == '.') ++j;
                else ok = false;
            }
        }
        if (ok && j < text.size() && (is_digit(text[j]) || (text[j] == '.' && j + 1 < text.size() && is_digit(text[j + 1]))))
            ok = false;
        if (!ok) {
            out += text[i++];
            continue;
        }
        const int a = groups[0], b = groups[1];
        const bool local = a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
                           (a == 192 && b == 168);
        out.append(local ? std::string_view("[local address]") : text.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string redact(std::string_view text, const larkspire::RedactionNames& names) {
    std::string out = profiles(marked_lines(text));
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& v : names.computer) pairs.emplace_back(v, "[computer]");
    for (const auto& v : names.user) pairs.emplace_back(v, "[user]");
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.first.size() > y.first.size(); });
    for (const auto& [v, r] : pairs) out = word(out, v, r);
    return addresses(out);
}

}  // namespace reference

// Whether the input can be read as the output's literal pieces, in order, with anything between them where the
// output has a marker.
bool only_markers_changed(std::string_view input, std::string_view output) {
    const std::string_view markers[] = {" [hidden]", "[computer]", "[user]", "[local address]"};
    std::vector<std::string_view> literals;
    std::size_t start = 0, i = 0;
    while (i < output.size()) {
        bool marker = false;
        for (const auto m : markers)
            if (output.substr(i, m.size()) == m) {
                literals.push_back(output.substr(start, i - start));
                i += m.size();
                start = i;
                marker = true;
                break;
            }
        if (!marker) ++i;
    }
    literals.push_back(output.substr(start));
    if (literals.size() == 1) return input == output;
    if (!input.starts_with(literals.front()) || !input.substr(literals.front().size()).ends_with(literals.back()))
        return false;
    std::size_t at = literals.front().size();
    const std::size_t end = input.size() - literals.back().size();
    for (std::size_t k = 1; k + 1 < literals.size(); ++k) {
        const std::size_t found = input.substr(0, end).find(literals[k], at);
        if (found == std::string_view::npos) return false;
        at = found + literals[k].size();
    }
    return at <= end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const larkspire::RedactionNames names{{"AL-PC", "host.lan"}, {"Al", "ann", "x"}};
    const std::string output = larkspire::redact(input, names);
    check(output == reference::redact(input, names));
    // Without a profile path (whose user segment may run into a marker an earlier pass wrote), the output is the
    // input with pieces replaced by markers and nothing else changed.
    const bool has_profile = output.find("sers") != std::string::npos || output.find("SERS") != std::string::npos ||
                             input.find('/') != std::string_view::npos || input.find('\\') != std::string_view::npos;
    if (!has_profile) check(only_markers_changed(input, output));
    return 0;
}
