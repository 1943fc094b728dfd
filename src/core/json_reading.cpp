#include "core/json_reading.h"

#include <optional>
#include <algorithm>
#include <vector>

namespace larkspire {

namespace {

using nlohmann::json;

// The library's own document builder, with each object's keys watched on the way: one pass, and the reader's
// usual speed (its filtering callback costs about a third more).
class StrictBuilder {
public:
    explicit StrictBuilder(json& result) : builder_(result, true) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) { return builder_.number_float(value, text); }
    bool string(json::string_t& value) { return builder_.string(value); }
    bool binary(json::binary_t& value) { return builder_.binary(value); }
    bool start_array(std::size_t size) { return builder_.start_array(size); }
    bool end_array() { return builder_.end_array(); }

    // Objects here hold a handful of keys, so a list searched in line beats a set; lists are reused.
    bool start_object(std::size_t size) {
        if (open_.size() <= depth_) open_.emplace_back();
        open_[depth_++].clear();
        return builder_.start_object(size);
    }
    bool key(json::string_t& value) {
        auto& keys = open_[depth_ - 1];
        if (!duplicate_ && std::find(keys.begin(), keys.end(), value) != keys.end()) duplicate_ = value;
        keys.push_back(value);
        return builder_.key(value);
    }
    bool end_object() {
        --depth_;
        return builder_.end_object();
    }

    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return builder_.parse_error(position, token, error);
    }

    const std::optional<std::string>& duplicate() const { return duplicate_; }

private:
    nlohmann::detail::json_sax_dom_parser<json> builder_;
    std::vector<std::vector<std::string>> open_;
    std::size_t depth_ = 0;
    std::optional<std::string> duplicate_;
};

}  // namespace

std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text) {
    try {
        json document;
        StrictBuilder builder(document);
        json::sax_parse(text.begin(), text.end(), &builder);
        if (builder.duplicate()) return std::unexpected("duplicate field `" + *builder.duplicate() + "`");
        return document;
    } catch (const json::exception& e) {
        return std::unexpected(json_error_text(e));
    }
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
