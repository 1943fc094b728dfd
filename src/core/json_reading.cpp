#include "core/json_reading.h"

#include <fmt/format.h>

#include "core/json_events.h"

namespace larkspire {

using json_events::QuickReader;
using json_events::StrictBuilder;
using nlohmann::json;

std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text, bool saturate) {
    try {
        {
            json document;
            StrictBuilder builder(document, JSON_NESTING_LIMIT);
            if (QuickReader<StrictBuilder>(text, builder, saturate).read()) {
                if (builder.duplicate()) return std::unexpected("duplicate field `" + *builder.duplicate() + "`");
                return document;
            }
        }
        // Not read quickly: the library reads it again from the start, and words any error.
        json document;
        StrictBuilder builder(document, JSON_NESTING_LIMIT);
        json::sax_parse(text.begin(), text.end(), &builder);
        if (builder.too_deep())
            return std::unexpected(fmt::format("nested more than {} levels deep", JSON_NESTING_LIMIT));
        if (builder.duplicate()) return std::unexpected("duplicate field `" + *builder.duplicate() + "`");
        return document;
    } catch (const json::exception& e) {
        return std::unexpected(json_error_text(e));
    }
}

bool nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

std::string json_error_text(const std::exception& error) {
    std::string why = error.what();
    if (why.starts_with("[json.exception.")) {
        const std::size_t end = why.find("] ");
        if (end != std::string::npos) why.erase(0, end + 2);
    }
    return why;
}

}  // namespace larkspire
