#include "core/redact.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace larkspire {

namespace {

constexpr std::string_view hidden = " [hidden]";

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A pass's output, written only where it replaces something: the bytes between replacements are copied in
// runs, and a pass that replaces nothing writes nothing. Passes write into one spare buffer and hand it back
// with the input's, so a long text is not given fresh memory for every pass.
class Edits {
public:
    Edits(std::string_view in, std::string& out) : in_(in), out_(out) {}
    void replace(std::size_t at, std::size_t length, std::string_view with) {
        if (!started_) {
            out_.clear();
            out_.reserve(in_.size() + in_.size() / 16);
            started_ = true;
        }
        out_.append(in_.substr(copied_, at - copied_));
        out_.append(with);
        copied_ = at + length;
    }
    // Whether the pass changed anything (and its output is then in `out`).
    bool finish() {
        if (started_) out_.append(in_.substr(copied_));
        return started_;
    }

private:
    std::string_view in_;
    std::string& out_;
    std::size_t copied_ = 0;
    bool started_ = false;
};

// The next position at or after `from` holding one of two bytes, each found with memchr and remembered until
// passed, so a long run between candidates is crossed at memchr's speed.
class TwoByteFinder {
public:
    TwoByteFinder(std::string_view text, char a, char b) : text_(text), a_(a), b_(b) {}
    std::size_t next(std::size_t from) {
        next_a_ = refresh(next_a_, from, a_);
        next_b_ = a_ == b_ ? next_a_ : refresh(next_b_, from, b_);
        return std::min(next_a_, next_b_);
    }

private:
    std::size_t refresh(std::size_t known, std::size_t from, char c) const {
        if (known != unknown && (known >= from || known == std::string_view::npos)) return known;
        if (from >= text_.size()) return std::string_view::npos;
        const void* found = std::memchr(text_.data() + from, c, text_.size() - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data()) : std::string_view::npos;
    }
    static constexpr std::size_t unknown = std::string_view::npos - 1;
    std::string_view text_;
    char a_, b_;
    std::size_t next_a_ = unknown, next_b_ = unknown;
};

// Pass 1: a line holding "Local IP:" (or else "Computer name:") keeps what comes up to the marker.
bool hide_marked_lines(std::string_view in, std::string& out) {
    constexpr std::string_view local = "Local IP:", computer = "Computer name:";
    Edits edits(in, out);
    std::size_t next_local = in.find(local), next_computer = in.find(computer);
    while (std::min(next_local, next_computer) != std::string_view::npos) {
        const std::size_t first = std::min(next_local, next_computer);
        std::size_t end = in.find('\n', first);
        if (end == std::string_view::npos) end = in.size();
        // Within this line, "Local IP:" wins wherever it stands.
        const std::size_t marker_end = next_local < end ? next_local + local.size() : next_computer + computer.size();
        const bool ends_in_cr = end > marker_end && in[end - 1] == '\r';
        edits.replace(marker_end, end - marker_end, ends_in_cr ? std::string(hidden) + '\r' : std::string(hidden));
        if (next_local < end) next_local = in.find(local, end);
        if (next_computer < end) next_computer = in.find(computer, end);
    }
    return edits.finish();
}

// Pass 2: the user name after a profile folder's prefix.
bool hide_profile_users(std::string_view in, std::string& out) {
    constexpr std::array<std::string_view, 3> prefixes{"\\users\\", "/users/", "\\documents and settings\\"};
    constexpr std::array<std::string_view, 5> kept{"public", "default", "default user", "all users", "[user]"};
    constexpr std::string_view stops{"\\/\"'\r\n\t\0<>|", 11};
    Edits edits(in, out);
    TwoByteFinder slashes(in, '\\', '/');
    std::size_t i = 0;
    while ((i = slashes.next(i)) != std::string_view::npos) {
        const auto prefix = std::find_if(prefixes.begin(), prefixes.end(), [&](std::string_view p) {
            return equal_folded(in.substr(i, p.size()), p);
        });
        if (prefix == prefixes.end()) {
            ++i;
            continue;
        }
        i += prefix->size();
        std::size_t length = 0;
        while (i + length < in.size() && length < 128 && stops.find(in[i + length]) == std::string_view::npos) ++length;
        const std::string_view segment = in.substr(i, length);
        const bool keep = segment.empty() || std::any_of(kept.begin(), kept.end(), [&](std::string_view name) {
            return equal_folded(segment, name);
        });
        if (!keep) edits.replace(i, length, "[user]");
        i += length;
    }
    return edits.finish();
}

// Pass 3: one known value, standing as a word of its own. Candidates are found by the value's byte that is
// rarest in the text (both letter cases), so a name starting with a common letter does not stop at every one.
bool replace_word(std::string_view in, std::string& out, std::string_view value, std::string_view replacement,
                  const std::array<std::size_t, 256>& counts) {
    if (value.size() < 2) return false;
    const auto both_cases = [&](std::size_t k) {
        const char lower = fold(value[k]);
        const char upper = (lower >= 'a' && lower <= 'z') ? static_cast<char>(lower - 'a' + 'A') : lower;
        return std::pair{lower, upper};
    };
    std::size_t anchor = 0, fewest = std::string_view::npos;
    for (std::size_t k = 0; k < value.size(); ++k) {
        const auto [lower, upper] = both_cases(k);
        const std::size_t seen = counts[static_cast<unsigned char>(lower)] +
                                 (lower == upper ? 0 : counts[static_cast<unsigned char>(upper)]);
        if (seen < fewest) fewest = seen, anchor = k;
    }
    Edits edits(in, out);
    const auto [lower, upper] = both_cases(anchor);
    TwoByteFinder anchors(in, lower, upper);
    std::size_t done = 0;  // bytes before this are settled (a match cannot overlap a replaced one)
    for (std::size_t at = anchors.next(anchor); at != std::string_view::npos; at = anchors.next(at + 1)) {
        const std::size_t i = at - anchor;
        if (i < done) continue;
        if (equal_folded(in.substr(i, value.size()), value) && (i == 0 || !is_alnum(in[i - 1])) &&
            (i + value.size() == in.size() || !is_alnum(in[i + value.size()]))) {
            edits.replace(i, value.size(), replacement);
            done = i + value.size();
        }
    }
    return edits.finish();
}

// How often each byte occurs, from every 16th byte: enough to tell a rare byte from a common one.
std::array<std::size_t, 256> byte_counts(std::string_view text) {
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < text.size(); i += 16) ++counts[static_cast<unsigned char>(text[i])];
    return counts;
}

// A group of 1 to 3 digits below 256 at i; its value, and i moved past it.
std::optional<int> read_group(std::string_view text, std::size_t& i) {
    std::size_t length = 0;
    int value = 0;
    while (length < 3 && i + length < text.size() && is_digit(text[i + length])) value = value * 10 + (text[i + length++] - '0');
    if (length == 0 || value > 255) return std::nullopt;
    i += length;
    return value;
}

// Pass 4: private IPv4 addresses. Every address has a dot within four bytes of its start, so the walk goes
// from dot to dot (at memchr's speed) and reads an address from the start of the digits before each one.
bool hide_private_addresses(std::string_view in, std::string& out) {
    Edits edits(in, out);
    std::size_t from = 0;
    while (from < in.size()) {
        const void* found = std::memchr(in.data() + from, '.', in.size() - from);
        if (!found) break;
        const std::size_t dot = static_cast<std::size_t>(static_cast<const char*>(found) - in.data());
        std::size_t start = dot;
        while (start > 0 && dot - start < 4 && is_digit(in[start - 1])) --start;
        // An address starts at a digit that follows neither a digit nor a dot, with one to three digits.
        if (start == dot || dot - start > 3 || start < from || (start > 0 && (is_digit(in[start - 1]) || in[start - 1] == '.'))) {
            from = dot + 1;
            continue;
        }
        std::size_t j = start;
        int groups[4] = {};
        bool address = true;
        for (int g = 0; g < 4 && address; ++g) {
            const auto value = read_group(in, j);
            if (!value) address = false;
            else groups[g] = *value;
            if (address && g < 3) {
                if (j < in.size() && in[j] == '.') ++j;
                else address = false;
            }
        }
        if (address && j < in.size() && (is_digit(in[j]) || (in[j] == '.' && j + 1 < in.size() && is_digit(in[j + 1]))))
            address = false;
        if (!address) {
            from = dot + 1;
            continue;
        }
        const int a = groups[0], b = groups[1];
        if (a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168))
            edits.replace(start, j - start, "[local address]");
        from = j;
    }
    return edits.finish();
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string redact(std::string_view text, const RedactionNames& names) {
    std::string buffers[2];
    int current = -1;  // which buffer holds the text so far; -1: none, it is still the input
    const auto view = [&]() -> std::string_view { return current < 0 ? text : std::string_view(buffers[current]); };
    const auto run = [&](auto&& pass) {
        const int spare = current == 0 ? 1 : 0;
        if (pass(view(), buffers[spare])) current = spare;
    };
    run([](std::string_view in, std::string& out) { return hide_marked_lines(in, out); });
    run([](std::string_view in, std::string& out) { return hide_profile_users(in, out); });
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    for (const auto& value : names.computer) pairs.emplace_back(value, "[computer]");
    for (const auto& value : names.user) pairs.emplace_back(value, "[user]");
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    if (!pairs.empty()) {
        const auto counts = byte_counts(view());
        for (const auto& [value, replacement] : pairs)
            run([&](std::string_view in, std::string& out) { return replace_word(in, out, value, replacement, counts); });
    }
    run([](std::string_view in, std::string& out) { return hide_private_addresses(in, out); });
    return current < 0 ? std::string(text) : std::move(buffers[current]);
}

RedactionNames redaction_names_from(const std::vector<std::string>& computer, const std::vector<std::string>& user,
                                    const std::function<std::optional<std::string>(std::string_view)>& ansi) {
    const auto forms = [&](const std::vector<std::string>& values) {
        std::vector<std::string> out;
        for (const auto& value : values) {
            if (value.empty()) continue;
            if (!is_ascii(value))
                if (auto converted = ansi ? ansi(value) : std::nullopt) out.push_back(std::move(*converted));
            out.push_back(value);
        }
        return out;
    };
    return {forms(computer), forms(user)};
}

}  // namespace larkspire
