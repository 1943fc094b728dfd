// Reading JSON that must not hold a key twice in any object (the reader alone would keep the last silently).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace larkspire {

// The document, or the reader's description of why not ("duplicate field `x`" for a key given twice).
std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text);

// The JSON reader's description of an error, without its "[json.exception...] " tag.
std::string json_error_text(const std::exception& error);

}  // namespace larkspire
