#include "core/video.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "core/text.h"

namespace larkspire {

namespace {

enum class NumberShape { Whole, Decimal, None };

NumberShape shape_of(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    const std::size_t digits_from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits_from) return NumberShape::None;
    if (i == text.size()) return NumberShape::Whole;
    if (text[i] != '.') return NumberShape::None;
    const std::size_t fraction_from = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return (i > fraction_from && i == text.size()) ? NumberShape::Decimal : NumberShape::None;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "12 label..." as an option, or nothing.
std::optional<ChoiceOption> as_option(std::string_view piece) {
    piece = trim(piece);
    std::size_t i = 0;
    while (i < piece.size() && is_digit(piece[i])) ++i;
    if (i == 0 || i + 1 >= piece.size() || piece[i] != ' ') return std::nullopt;
    const char next = piece[i + 1];
    if (next == ' ' || is_digit(next) || next == '=') return std::nullopt;
    std::string_view label = piece.substr(i + 1);
    if (const std::size_t stop = label.find(". "); stop != std::string_view::npos) label = label.substr(0, stop);
    while (!label.empty() && label.back() == '.') label.remove_suffix(1);
    label = trim(label);
    if (label.empty()) return std::nullopt;
    return ChoiceOption{std::string(piece.substr(0, i)), std::string(label)};
}

std::string_view after_colon(std::string_view piece) {
    const std::size_t colon = piece.find(": ");
    return colon == std::string_view::npos ? piece : piece.substr(colon + 2);
}

std::vector<ChoiceOption> options_of(std::string_view description) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t cut = description.find(", ", start);
        pieces.push_back(description.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        if (cut == std::string_view::npos) break;
        start = cut + 2;
    }
    std::vector<ChoiceOption> collected;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string_view piece = i == 0 ? after_colon(pieces[i]) : pieces[i];
        auto option = as_option(piece);
        if (!option && i > 0) {
            if (collected.size() >= 2) break;
            collected.clear();
            option = as_option(after_colon(piece));
        }
        if (option) collected.push_back(std::move(*option));
    }
    return collected;
}

struct Token {
    std::size_t begin, end;
    double value;
    bool decimal;
};

std::vector<Token> number_tokens(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char before = i == 0 ? '\0' : text[i - 1];
        bool starts = false;
        if (is_digit(text[i])) starts = i == 0 || !(is_digit(before) || is_letter(before) || before == '.' || before == '_');
        else if (text[i] == '-' && i + 1 < text.size() && is_digit(text[i + 1]))
            starts = i == 0 || before == ' ' || before == '(';
        if (!starts) {
            ++i;
            continue;
        }
        std::size_t j = text[i] == '-' ? i + 1 : i;
        while (j < text.size() && is_digit(text[j])) ++j;
        bool decimal = false;
        if (j + 1 < text.size() && text[j] == '.' && is_digit(text[j + 1])) {
            decimal = true;
            j += 1;
            while (j < text.size() && is_digit(text[j])) ++j;
        }
        double value = 0;
        std::from_chars(text.data() + i, text.data() + j, value);
        tokens.push_back({i, j, value, decimal});
        i = j;
    }
    return tokens;
}

std::int64_t saturating(double value) {
    if (value >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

bool outside_range(const SettingControl& control, std::string_view raw) {
    const std::string_view value = trim(raw);
    switch (control.kind) {
        case SettingControl::Kind::WholeRange: {
            std::int64_t number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            return error != std::errc() || end != value.data() + value.size() || number < control.whole_min ||
                   number > control.whole_max;
        }
        case SettingControl::Kind::DecimalRange: {
            double number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            return error != std::errc() || end != value.data() + value.size() || number < control.decimal_min ||
                   number > control.decimal_max;
        }
        case SettingControl::Kind::Choice: {
            std::int64_t number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            if (error != std::errc() || end != value.data() + value.size()) return true;
            return std::none_of(control.options.begin(), control.options.end(), [&](const ChoiceOption& option) {
                std::int64_t option_number = 0;
                const auto parsed = std::from_chars(option.value.data(), option.value.data() + option.value.size(),
                                                    option_number);
                return parsed.ec == std::errc() && option_number == number;
            });
        }
        default: return false;
    }
}

}  // namespace

SettingControl describe_setting(std::string_view raw_value, std::string_view description) {
    SettingControl control;
    const std::string_view value = trim(raw_value);
    if (iequals_ascii(value, "true") || iequals_ascii(value, "false")) {
        control.kind = SettingControl::Kind::Toggle;
        return control;
    }
    const NumberShape shape = shape_of(value);
    if (shape == NumberShape::Whole) {
        auto options = options_of(description);
        std::set<std::string> distinct;
        for (const auto& option : options) distinct.insert(option.value);
        if (options.size() >= 2 && distinct.size() == options.size()) {
            control.kind = SettingControl::Kind::Choice;
            control.options = std::move(options);
            return control;
        }
    }

    const std::vector<Token> tokens = number_tokens(description);
    std::vector<bool> counted(tokens.size(), false);
    bool has_pair = false;
    int labelled = 0;
    for (std::size_t t = 0; t + 1 < tokens.size(); ++t) {
        const std::string_view between = description.substr(tokens[t].end, tokens[t + 1].begin - tokens[t].end);
        if (between == "-" || between == " to " || between == " or ") {
            counted[t] = counted[t + 1] = true;
            has_pair = true;
        }
    }
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        std::size_t i = tokens[t].end;
        while (i < description.size() && description[i] == ' ') ++i;
        if (i >= description.size() || description[i] != '=') continue;
        ++i;
        while (i < description.size() && description[i] == ' ') ++i;
        if (i < description.size() && !is_digit(description[i]) && description[i] != '-') {
            counted[t] = true;
            ++labelled;
        }
    }
    if (shape == NumberShape::None || !(has_pair || labelled >= 2)) return control;

    double low = std::numeric_limits<double>::infinity(), high = -low;
    bool all_whole = true;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (!counted[t]) continue;
        low = std::min(low, tokens[t].value);
        high = std::max(high, tokens[t].value);
        if (tokens[t].decimal) all_whole = false;
    }
    if (shape == NumberShape::Decimal) {
        control.kind = SettingControl::Kind::DecimalRange;
        control.decimal_min = low;
        control.decimal_max = high;
    } else if (all_whole) {
        control.kind = SettingControl::Kind::WholeRange;
        control.whole_min = saturating(low);
        control.whole_max = saturating(high);
    }
    return control;
}

std::vector<SettingRow> setting_rows(const IniDocument& working, const std::optional<SettingsSchema>& layered_schema) {
    std::vector<SettingRow> rows;
    for (const auto& section : ini::sections(working)) {
        if (layered_schema && (iequals_ascii(section.name, "schema") || iequals_ascii(section.name, "changes"))) continue;
        for (const auto& entry : section.entries) {
            SettingRow row;
            row.section = section.name;
            row.key = entry.key;
            row.value = entry.value;
            for (const auto& comment : entry.shared_comments) row.description += (row.description.empty() ? "" : " ") + comment;
            row.control = describe_setting(row.value, row.description);
            row.locked = (layered_schema &&
                          setting_class(*layered_schema, section.name, entry.key) == SettingClass::RealmOwned) ||
                         iequals_ascii(entry.key, "load_dlls_early") || iequals_ascii(entry.key, "load_dlls_late") ||
                         ascii_lower(row.value).find(".dll") != std::string::npos;
            row.outside_usual_range = outside_range(row.control, row.value);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

IniDocument lighter_preset(const IniDocument& working) {
    IniDocument copy = working;
    const std::pair<const char*, const char*> lighter[] = {
        {"render_scale", "1"}, {"hd_texture_pack", ""}, {"fxaa", "false"}, {"bloom", "false"}};
    for (const auto& [key, value] : lighter)
        if (ini::get(copy, "Graphic", key)) ini::set(copy, "Graphic", key, value);
    for (const auto& section : ini::sections(copy)) {
        if (!iequals_ascii(section.name, "Lighting")) continue;
        for (const auto& entry : section.entries)
            if (describe_setting(entry.value, "").kind == SettingControl::Kind::Toggle)
                ini::set(copy, "Lighting", entry.key, "false");
        break;  // the first Lighting section only
    }
    return copy;
}

}  // namespace larkspire
