#include "net/byte_ranges.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

#include "core/text.h"

namespace larkspire {

namespace {

// Framing that is longer than this is not a server's: a part's headers, the text before the first part, the line
// after the last.
constexpr std::size_t LINE_LIMIT = 1024;
constexpr std::size_t HEADERS_LIMIT = 8;

RangeError site_wrong(std::string text) { return {std::move(text), true}; }
RangeError broke_off(std::string text) { return {download_stopped_text(text), false}; }

std::string range_text(const ByteRange& range, std::uint64_t size) {
    return fmt::format("bytes {}-{}/{}", range.first, range.last, size);
}

}  // namespace

std::optional<std::string> byteranges_boundary(std::string_view content_type) {
    const std::size_t semicolon = content_type.find(';');
    if (!iequals_ascii(trim(content_type.substr(0, semicolon)), "multipart/byteranges") ||
        semicolon == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = content_type.substr(semicolon + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view parameter = trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos || !iequals_ascii(trim(parameter.substr(0, equals)), "boundary")) continue;
        std::string_view value = trim(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // RFC 2046: 1 to 70 characters, none of them a control character.
        if (value.empty() || value.size() > 70) return std::nullopt;
        for (const char c : value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

struct RangeAnswer::State {
    ResponseBody body;
    std::vector<ByteRange> ranges;
    std::uint64_t file_size = 0;
    std::optional<std::string> boundary;  // none: one range, the body is its bytes
    std::size_t part = 0;                 // the range under way (or next)
    std::uint64_t left = 0;               // of the range under way
    bool in_part = false;
    bool ended = false;
    std::string ahead;  // read from the body, not yet used
    std::size_t used = 0;

    std::size_t unused() const { return ahead.size() - used; }

    // One more piece of the body into `ahead`; false at its end.
    std::expected<bool, RangeError> fill() {
        if (used > 0 && used == ahead.size()) {
            ahead.clear();
            used = 0;
        }
        char buffer[16 << 10];
        auto got = body.read(buffer, sizeof buffer);
        if (!got) {
            if (body.over_limit()) return std::unexpected(site_wrong("the site sent more than it was asked for"));
            return std::unexpected(broke_off(got.error()));
        }
        ahead.append(buffer, *got);
        return *got > 0;
    }

    // The next line of framing, without its CRLF.
    std::expected<std::string, RangeError> line() {
        while (true) {
            const std::size_t end = ahead.find("\r\n", used);
            if (end != std::string::npos) {
                if (end - used > LINE_LIMIT) break;
                std::string text = ahead.substr(used, end - used);
                used = end + 2;
                return text;
            }
            if (unused() > LINE_LIMIT) break;
            auto more = fill();
            if (!more) return std::unexpected(more.error());
            if (!*more) return std::unexpected(site_wrong("the site's answer ended inside its framing"));
        }
        return std::unexpected(site_wrong("the site's answer has framing that is not a server's"));
    }

    // Past the delimiter before the next part (or the closing one), then that part's headers.
    std::expected<void, RangeError> next_part() {
        const std::string delimiter = "--" + *boundary;
        // Before the first part: an empty line or text the site put first (bounded), then the delimiter; after a
        // part: the CRLF that ends its bytes, then the delimiter at once.
        std::string text;
        if (part == 0) {
            for (std::size_t lines = 0;; ++lines) {
                auto got = line();
                if (!got) return std::unexpected(got.error());
                if (got->starts_with(delimiter)) {
                    text = std::move(*got);
                    break;
                }
                if (lines >= HEADERS_LIMIT) return std::unexpected(site_wrong("the site's answer has no parts"));
            }
        } else {
            auto end = line();
            if (!end) return std::unexpected(end.error());
            if (!end->empty()) return std::unexpected(site_wrong("a part of the site's answer is longer than asked"));
            auto got = line();
            if (!got) return std::unexpected(got.error());
            text = std::move(*got);
        }
        const std::string_view rest = std::string_view(text).substr(std::min(text.size(), delimiter.size()));
        if (!text.starts_with(delimiter)) return std::unexpected(site_wrong("a part of the site's answer is cut"));
        if (trim(rest) == "--") {
            if (part != ranges.size()) return std::unexpected(site_wrong("the site sent fewer parts than asked"));
            ended = true;
            return {};
        }
        if (!trim(rest).empty()) return std::unexpected(site_wrong("a part of the site's answer is cut"));
        if (part == ranges.size()) return std::unexpected(site_wrong("the site sent more parts than asked"));
        std::optional<std::string> range;
        for (std::size_t n = 0;; ++n) {
            auto header = line();
            if (!header) return std::unexpected(header.error());
            if (header->empty()) break;
            if (n >= HEADERS_LIMIT) return std::unexpected(site_wrong("a part of the site's answer has too many headers"));
            const std::size_t colon = header->find(':');
            if (colon == std::string::npos) continue;
            if (iequals_ascii(trim(std::string_view(*header).substr(0, colon)), "content-range")) {
                if (range) return std::unexpected(site_wrong("a part of the site's answer names two ranges"));
                range = std::string(trim(std::string_view(*header).substr(colon + 1)));
            }
        }
        if (!range || *range != range_text(ranges[part], file_size))
            return std::unexpected(site_wrong("a part of the site's answer is not the range asked"));
        left = ranges[part].length();
        in_part = true;
        return {};
    }

    std::expected<std::size_t, RangeError> read(void* buffer, std::size_t size) {
        while (!in_part) {
            if (ended) return finish();
            if (!boundary) {  // the one range, begun at once
                left = ranges[0].length();
                in_part = true;
                part = 0;
                break;
            }
            if (auto next = next_part(); !next) return std::unexpected(next.error());
        }
        if (size == 0) return 0;
        std::size_t n = 0;
        if (unused() > 0) {
            n = static_cast<std::size_t>(std::min<std::uint64_t>({size, unused(), left}));
            std::memcpy(buffer, ahead.data() + used, n);
            used += n;
        } else {
            auto got = body.read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left)));
            if (!got) {
                if (body.over_limit()) return std::unexpected(site_wrong("the site sent more than it was asked for"));
                return std::unexpected(broke_off(got.error()));
            }
            if (*got == 0) return std::unexpected(site_wrong("the site sent less than it was asked for"));
            n = *got;
        }
        left -= n;
        if (left == 0) {
            in_part = false;
            ++part;
            if (!boundary) ended = true;
        }
        return n;
    }

    // After the last range: the body ends (bounded, with nothing but framing after a multipart's close).
    std::expected<std::size_t, RangeError> finish() {
        if (!boundary) {
            if (unused() > 0) return std::unexpected(site_wrong("the site sent more than it was asked for"));
            char byte;
            auto got = body.read(&byte, 1);
            if (!got && body.over_limit()) return std::unexpected(site_wrong("the site sent more than it was asked for"));
            if (!got) return std::unexpected(broke_off(got.error()));
            if (*got > 0) return std::unexpected(site_wrong("the site sent more than it was asked for"));
            return 0;
        }
        while (true) {
            used = ahead.size();
            auto more = fill();
            if (!more) return std::unexpected(more.error());
            if (!*more) return 0;
        }
    }
};

RangeAnswer::RangeAnswer(std::unique_ptr<State> state) : state_(std::move(state)) {}
RangeAnswer::RangeAnswer(RangeAnswer&&) noexcept = default;
RangeAnswer& RangeAnswer::operator=(RangeAnswer&&) noexcept = default;
RangeAnswer::~RangeAnswer() = default;

std::expected<RangeAnswer, RangeError> RangeAnswer::open(SiteClient& client, std::string_view sha256,
                                                         std::vector<ByteRange> ranges, std::uint64_t file_size) {
    if (ranges.empty()) return std::unexpected(site_wrong("no range was asked"));
    std::string header = "bytes=";
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0) header += ',';
        header += fmt::format("{}-{}", ranges[i].first, ranges[i].last);
        bytes += ranges[i].length();
    }
    auto response = open_listed_file(client, sha256, file_size, {"Range: " + header});
    if (!response) return std::unexpected(RangeError{response.error(), false});
    const long status = response->status();
    if (status != 206)
        return std::unexpected(site_wrong(fmt::format("The site answered {} to a request for part of a file.", status)));
    auto state = std::make_unique<State>(State{std::move(*response), std::move(ranges), file_size, {}, 0, 0, false,
                                               false, {}, 0});
    if (state->ranges.size() == 1) {
        const auto range = state->body.header("content-range");
        if (!range || trim(*range) != range_text(state->ranges[0], file_size))
            return std::unexpected(site_wrong("The site answered a request for part of a file with another part."));
        state->body.limit_to(bytes);
    } else {
        const auto type = state->body.header("content-type");
        state->boundary = type ? byteranges_boundary(*type) : std::nullopt;
        if (!state->boundary)
            return std::unexpected(site_wrong("The site answered a request for parts of a file with one part."));
        // The parts' own headers are short; a body much longer than the bytes asked is not the answer asked.
        state->body.limit_to(bytes + state->ranges.size() * (HEADERS_LIMIT * LINE_LIMIT / 4) + 4 * LINE_LIMIT);
    }
    return RangeAnswer(std::move(state));
}

std::expected<std::size_t, RangeError> RangeAnswer::read(void* buffer, std::size_t size) {
    return state_->read(buffer, size);
}

std::uint64_t RangeAnswer::received() const { return state_->body.received(); }

}  // namespace larkspire
