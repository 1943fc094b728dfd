#include "core/json_reading.h"

#include <optional>
#include <set>
#include <vector>

namespace larkspire {

std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text) {
    using nlohmann::json;
    std::vector<std::set<std::string>> open_objects;
    std::optional<std::string> duplicate;
    const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) open_objects.emplace_back();
        else if (event == json::parse_event_t::object_end && !open_objects.empty()) open_objects.pop_back();
        else if (event == json::parse_event_t::key && !open_objects.empty() && !duplicate &&
                 !open_objects.back().insert(parsed.get<std::string>()).second)
            duplicate = parsed.get<std::string>();
        return true;
    };
    try {
        json document = json::parse(text.begin(), text.end(), watch);
        if (duplicate) return std::unexpected("duplicate field `" + *duplicate + "`");
        return document;
    } catch (const json::exception& e) {
        // The reader's text without its "[json.exception...] " tag.
        std::string why = e.what();
        if (why.starts_with("[json.exception.")) {
            const std::size_t end = why.find("] ");
            if (end != std::string::npos) why.erase(0, end + 2);
        }
        return std::unexpected(why);
    }
}

}  // namespace larkspire
