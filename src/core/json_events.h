// The event reading behind parse_json_strict, for readers that take part of a document as it is read rather
// than from the finished document.
#pragma once

#include <array>
#include <algorithm>
#include <charconv>
#include <limits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/utf16.h"

namespace larkspire::json_events {


using nlohmann::json;

// Builds the library's document from reading events, with each object's keys watched on the way: one pass, and
// the reader's usual speed (its filtering callback costs about a third more). Built here rather than borrowed
// from the library's internals, which are not part of its interface.
class StrictBuilder {
public:
    // nesting_limit: arrays and objects nested deeper than this stop the reading (too_deep() says so), so that no
    // document is built that copying or freeing would overflow the stack with.
    explicit StrictBuilder(json& result, std::size_t nesting_limit = SIZE_MAX)
        : root_(result), nesting_limit_(nesting_limit) {}

    bool null() { return put(nullptr) != nullptr; }
    bool boolean(bool value) { return put(value) != nullptr; }
    bool number_integer(json::number_integer_t value) { return put(value) != nullptr; }
    bool number_unsigned(json::number_unsigned_t value) { return put(value) != nullptr; }
    bool number_float(json::number_float_t value, const json::string_t&) { return put(value) != nullptr; }
    bool string(json::string_t& value) { return put(std::move(value)) != nullptr; }
    bool binary(json::binary_t& value) { return put(json::binary(std::move(value))) != nullptr; }
    bool start_array(std::size_t) {
        if (!enter()) return false;
        containers_.push_back(put(json::array()));
        return true;
    }
    bool end_array() {
        --nesting_;
        containers_.pop_back();
        return true;
    }

    // Most objects hold a handful of keys, where a list searched in line beats a set; the state file's maps
    // hold one key per game file, so an object that grows past a few keys moves to a set.
    bool start_object(std::size_t) {
        if (!enter()) return false;
        if (open_.size() <= depth_) open_.emplace_back();
        open_[depth_].list.clear();
        open_[depth_].set.clear();
        ++depth_;
        containers_.push_back(put(json::object()));
        return true;
    }
    bool key(json::string_t& value) {
        auto& keys = open_[depth_ - 1];
        bool seen;
        if (keys.list.size() < 16) {
            seen = std::find(keys.list.begin(), keys.list.end(), value) != keys.list.end();
            keys.list.push_back(value);
            if (keys.list.size() == 16) keys.set.insert(keys.list.begin(), keys.list.end());
        } else {
            seen = !keys.set.insert(value).second;
        }
        if (seen && !duplicate_) duplicate_ = value;
        member_ = &containers_.back()->operator[](value);
        return true;
    }
    bool end_object() {
        --nesting_;
        --depth_;
        containers_.pop_back();
        return true;
    }

    // The library's own error, thrown as its reader would throw it, so that it words the refusal.
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

    const std::optional<std::string>& duplicate() const { return duplicate_; }
    bool too_deep() const { return too_deep_; }

private:
    bool enter() {
        if (++nesting_ <= nesting_limit_) return true;
        too_deep_ = true;
        return false;
    }

    // The value goes where the reading stands: the whole document, the next item of an array, or the member
    // whose key came last. Its place, for a container that is filled next.
    template <typename Value>
    json* put(Value&& value) {
        if (containers_.empty()) {
            root_ = json(std::forward<Value>(value));
            return &root_;
        }
        json& container = *containers_.back();
        if (container.is_array()) {
            auto& items = container.get_ref<json::array_t&>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        *member_ = json(std::forward<Value>(value));
        return member_;
    }

    json& root_;
    std::vector<json*> containers_;  // the arrays and objects being filled, innermost last
    json* member_ = nullptr;         // the place of the member whose key came last
    struct Keys {
        std::vector<std::string> list;
        std::unordered_set<std::string> set;
    };
    std::vector<Keys> open_;
    std::size_t depth_ = 0;  // objects only
    std::size_t nesting_ = 0, nesting_limit_;
    bool too_deep_ = false;
    std::optional<std::string> duplicate_;
};

// Reads a well-formed document a run of plain bytes at a time, giving a handler the same events as the library's
// reader, which goes through its input one byte at a time and is several times slower on the state file and
// the file list. It says only whether it read the whole document; anything it does not take, the library reads
// again, so the library alone decides what is refused and words why.
template <typename Handler>
class QuickReader {
public:
    // `saturate`: a number too large for a double reads as an infinity of its sign (and one too small as 0) rather
    // than failing the whole text, for a reader that judges each value itself.
    QuickReader(std::string_view text, Handler& handler, bool saturate = false)
        : p_(text.data()), end_(text.data() + text.size()), handler_(handler), saturate_(saturate) {}

    bool read() {
        if (end_ - p_ >= 1 && static_cast<unsigned char>(*p_) == 0xEF) {
            if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF)
                return false;
            p_ += 3;
        }
        std::vector<char> open;  // '{' or '[' for each container being read
        skip_space();
        for (;;) {
            // A value starts here.
            if (p_ == end_) return false;
            switch (*p_) {
                case '{':
                    ++p_;
                    if (!handler_.start_object(unknown_size)) return false;
                    skip_space();
                    if (p_ < end_ && *p_ == '}') {
                        ++p_;
                        if (!handler_.end_object()) return false;
                        break;
                    }
                    open.push_back('{');
                    if (!read_key()) return false;
                    continue;
                case '[':
                    ++p_;
                    if (!handler_.start_array(unknown_size)) return false;
                    skip_space();
                    if (p_ < end_ && *p_ == ']') {
                        ++p_;
                        if (!handler_.end_array()) return false;
                        break;
                    }
                    open.push_back('[');
                    continue;
                case '"':
                    if (!read_string() || !handler_.string(buffer_)) return false;
                    break;
                case 't':
                    if (!literal("true") || !handler_.boolean(true)) return false;
                    break;
                case 'f':
                    if (!literal("false") || !handler_.boolean(false)) return false;
                    break;
                case 'n':
                    if (!literal("null") || !handler_.null()) return false;
                    break;
                default:
                    if (!read_number()) return false;
                    break;
            }
            // A value has ended: what follows closes containers, or leads to the next value.
            for (;;) {
                skip_space();
                if (open.empty()) return p_ == end_;
                if (p_ == end_) return false;
                const char c = *p_++;
                if (c == ',') {
                    skip_space();
                    if (open.back() == '{' && !read_key()) return false;
                    break;
                }
                if (c == '}' && open.back() == '{') {
                    if (!handler_.end_object()) return false;
                } else if (c == ']' && open.back() == '[') {
                    if (!handler_.end_array()) return false;
                } else {
                    return false;
                }
                open.pop_back();
            }
        }
    }

private:
    static constexpr std::size_t unknown_size = static_cast<std::size_t>(-1);

    void skip_space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }

    // The key, its colon, and the space before the value.
    bool read_key() {
        if (p_ == end_ || *p_ != '"' || !read_string() || !handler_.key(buffer_)) return false;
        skip_space();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        skip_space();
        return true;
    }

    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The four digits after "\u".
    bool read_code_unit(unsigned& unit) {
        if (end_ - p_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_digit(p_[i]);
            if (digit < 0) return false;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        p_ += 4;
        return true;
    }

    bool read_escape() {
        if (p_ == end_) return false;
        const char c = *p_++;
        switch (c) {
            case '"': buffer_ += '"'; return true;
            case '\\': buffer_ += '\\'; return true;
            case '/': buffer_ += '/'; return true;
            case 'b': buffer_ += '\b'; return true;
            case 'f': buffer_ += '\f'; return true;
            case 'n': buffer_ += '\n'; return true;
            case 'r': buffer_ += '\r'; return true;
            case 't': buffer_ += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        unsigned unit = 0;
        if (!read_code_unit(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate alone
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!read_code_unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(buffer_, unit);
        return true;
    }

    // One UTF-8 sequence of two to four bytes, with the ranges RFC 3629 allows.
    bool read_multibyte() {
        const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
        const unsigned char lead = byte(0);
        int count = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) count = 1;
        else if (lead == 0xE0) count = 2, low = 0xA0;
        else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) count = 2;
        else if (lead == 0xED) count = 2, high = 0x9F;
        else if (lead == 0xF0) count = 3, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3) count = 3;
        else if (lead == 0xF4) count = 3, high = 0x8F;
        else return false;
        if (end_ - p_ <= count) return false;
        if (byte(1) < low || byte(1) > high) return false;
        for (int i = 2; i <= count; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF) return false;
        buffer_.append(p_, static_cast<std::size_t>(count) + 1);
        p_ += count + 1;
        return true;
    }

    // The string starting at the quote under p_, into buffer_.
    // The bytes that stand for themselves inside a string: printable ASCII but the quote and the backslash.
    static constexpr std::array<bool, 256> PLAIN = [] {
        std::array<bool, 256> plain{};
        for (unsigned c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
        return plain;
    }();

    bool read_string() {
        buffer_.clear();
        ++p_;
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && PLAIN[static_cast<unsigned char>(*p_)]) ++p_;
            buffer_.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                ++p_;
                // The text of a file list kept in the state file is mostly quotes and line ends escaped: those
                // are taken here, without a call.
                if (p_ < end_ && (*p_ == '"' || *p_ == '\\')) {
                    buffer_ += *p_++;
                } else if (p_ < end_ && *p_ == 'n') {
                    buffer_ += '\n';
                    ++p_;
                } else if (!read_escape()) {
                    return false;
                }
            } else if (!read_multibyte()) {
                return false;
            }
        }
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // The library's rules: a whole number is unsigned, or signed when it starts with "-", and one out of range
    // of either becomes a float; fractions and exponents are floats.
    bool read_number() {
        const char* start = p_;
        if (p_ < end_ && *p_ == '-') ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (is_digit(*p_)) {
            while (p_ < end_ && is_digit(*p_)) ++p_;
        } else {
            return false;
        }
        bool is_float = false;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || !is_digit(*p_)) return false;
            while (p_ < end_ && is_digit(*p_)) ++p_;
            is_float = true;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !is_digit(*p_)) return false;
            while (p_ < end_ && is_digit(*p_)) ++p_;
            is_float = true;
        }
        if (!is_float) {
            if (*start == '-') {
                json::number_integer_t value = 0;
                if (std::from_chars(start, p_, value).ec == std::errc()) return handler_.number_integer(value);
            } else {
                json::number_unsigned_t value = 0;
                if (std::from_chars(start, p_, value).ec == std::errc()) return handler_.number_unsigned(value);
            }
        }
        // Out of a double's range (the library refuses one too large; one too small is left to it as well).
        json::number_float_t value = 0;
        buffer_.assign(start, p_);
        if (const auto read = std::from_chars(start, p_, value); read.ec != std::errc()) {
            if (!saturate_ || read.ec != std::errc::result_out_of_range) return false;
            // Past a double's range: too large if its exponent is, else too small.
            const std::size_t e = buffer_.find_first_of("eE");
            const bool tiny = e != std::string::npos && e + 1 < buffer_.size() && buffer_[e + 1] == '-';
            const double huge = std::numeric_limits<double>::infinity();
            value = tiny ? 0.0 : (*start == '-' ? -huge : huge);
        }
        return handler_.number_float(value, buffer_);
    }

    const char* p_;
    const char* end_;
    Handler& handler_;
    bool saturate_ = false;
    std::string buffer_;
};

}  // namespace larkspire::json_events
