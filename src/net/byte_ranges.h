// Several closed ranges of a listed file in one request, read back part by part: a multipart/byteranges answer
// whose parts are exactly the ranges asked, in order, or a single 206 when one range was asked. Anything else is
// the site getting ranges wrong, told apart from the transfer breaking off.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/site_client.h"

namespace larkspire {

struct ByteRange {
    std::uint64_t first = 0, last = 0;  // both counted
    std::uint64_t length() const { return last - first + 1; }
};

struct RangeError {
    std::string text;
    bool site_wrong = false;  // the answer is not the ranges asked (else the transfer broke off, or it was stopped)
};

// At most this many ranges go in one request: the header stays short enough for any server.
inline constexpr std::size_t RANGES_PER_REQUEST = 32;

class RangeAnswer {
public:
    // Starts the request; a status or a range that is not what was asked is site_wrong.
    static std::expected<RangeAnswer, RangeError> open(SiteClient& client, std::string_view sha256,
                                                       std::vector<ByteRange> ranges, std::uint64_t file_size);
    RangeAnswer(RangeAnswer&&) noexcept;
    RangeAnswer& operator=(RangeAnswer&&) noexcept;
    ~RangeAnswer();

    // Up to size bytes of the range under way, going on to the next range when one ends; 0 once every range was
    // read in full and the answer ended as it should.
    std::expected<std::size_t, RangeError> read(void* buffer, std::size_t size);
    // Bytes that came over the network for this answer so far, framing included.
    std::uint64_t received() const;

    struct State;

private:
    explicit RangeAnswer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The boundary a multipart/byteranges Content-Type names; none for any other type or a boundary that is not one.
std::optional<std::string> byteranges_boundary(std::string_view content_type);

}  // namespace larkspire
