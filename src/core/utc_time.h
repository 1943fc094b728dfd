// Times written as RFC 3339 text in UTC ("2027-01-30T12:00:00Z"), as the signed file list states its expiry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace larkspire {

// Seconds since 1970-01-01T00:00:00Z; nothing for any other shape than YYYY-MM-DDTHH:MM:SSZ or an impossible date.
std::optional<std::int64_t> parse_utc_time(std::string_view text);
std::string utc_time_text(std::int64_t seconds);
// The time now, in the same seconds.
std::int64_t utc_now();

}  // namespace larkspire
