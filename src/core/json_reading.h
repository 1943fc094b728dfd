// Reading JSON that must not hold a key twice in any object (the reader alone would keep the last silently).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace larkspire {

// Deeper than this, a document is refused: none of ours nests more than a few levels, and copying or freeing one
// nested many thousands deep overflows the stack.
inline constexpr std::size_t JSON_NESTING_LIMIT = 512;

// The document, or the reader's description of why not ("duplicate field `x`" for a key given twice, or nested
// deeper than JSON_NESTING_LIMIT).
// `saturate`: numbers past a double's range read as infinities (or 0) rather than refusing the text (see QuickReader).
std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text, bool saturate = false);

// Whether arrays and objects in the text nest deeper than the limit (strings skipped): a check for readers that
// use the library's own parse, whose documents are written or copied by recursion.
bool nests_deeper_than(std::string_view text, std::size_t limit = JSON_NESTING_LIMIT);

// The JSON reader's description of an error, without its "[json.exception...] " tag.
std::string json_error_text(const std::exception& error);

}  // namespace larkspire
