#include "core/freeres.h"

#include <nlohmann/json.hpp>
#include <fmt/format.h>

#include "core/json_reading.h"
#include "core/text.h"

namespace larkspire {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view bom = "\xEF\xBB\xBF";

std::string_view without_boms(std::string_view text) {
    while (text.starts_with(bom)) text.remove_prefix(bom.size());
    return text;
}

// The document and where its settings object stands: the root, or the root's member of that name.
struct Located {
    ordered_json document;
    std::optional<std::string> member;
    ordered_json& settings() { return member ? document[*member] : document; }
};

std::expected<Located, std::string> locate(std::string_view text) {
    Located found;
    // The document is written back by recursion: one nested thousands deep would overflow the stack.
    if (nests_deeper_than(text))
        return std::unexpected(fmt::format(
            "SGD2FreeResolution.json could not be read (nested more than {} levels deep).", JSON_NESTING_LIMIT));
    try {
        const std::string_view json_text = without_boms(text);
        found.document = ordered_json::parse(json_text.begin(), json_text.end());
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(fmt::format("SGD2FreeResolution.json could not be read ({}).", json_error_text(e)));
    }
    bool has_settings = false;
    if (found.document.is_object()) {
        if (found.document.contains("Ingame Resolutions")) has_settings = true;
        else
            for (auto& [key, member] : found.document.items())
                if (member.is_object() && member.contains("Ingame Resolutions")) {
                    found.member = key;
                    has_settings = true;
                    break;
                }
    }
    if (!has_settings) return std::unexpected(std::string("SGD2FreeResolution.json has no list of in-game resolutions."));
    if (!found.settings()["Ingame Resolutions"].is_array())
        return std::unexpected(std::string("SGD2FreeResolution.json's list of in-game resolutions is not a list."));
    return found;
}

}  // namespace

std::string normalise_resolution(std::string_view text) {
    std::string out;
    for (char c : text)
        if (!is_ascii_space(c)) out += ascii_lower(c);
    return out;
}

std::expected<FreeResRead, std::string> read_freeres(std::string_view text) {
    auto found = locate(text);
    if (!found) return std::unexpected(found.error());
    ordered_json& settings = found->settings();
    const ordered_json& list = settings["Ingame Resolutions"];
    FreeResRead read;
    for (const auto& element : list)
        if (element.is_string()) read.resolutions.push_back(element.get<std::string>());
    const auto mode = settings.find("Ingame Resolution Mode");
    if (mode != settings.end() && mode->is_number_integer() && !mode->is_number_float()) {
        const bool non_negative = mode->is_number_unsigned() || mode->get<std::int64_t>() >= 0;
        if (non_negative && mode->get<std::uint64_t>() < list.size()) {
            read.mode = static_cast<std::size_t>(mode->get<std::uint64_t>());
            if (list[*read.mode].is_string()) read.current = list[*read.mode].get<std::string>();
        }
    }
    return read;
}

std::expected<std::string, std::string> set_freeres(std::string_view text, std::string_view chosen) {
    auto found = locate(text);
    if (!found) return std::unexpected(found.error());
    ordered_json& settings = found->settings();
    const ordered_json& list = settings["Ingame Resolutions"];
    const std::string wanted = normalise_resolution(chosen);
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < list.size() && !index; ++i)
        if (list[i].is_string() && normalise_resolution(list[i].get_ref<const std::string&>()) == wanted) index = i;
    if (!index) return std::unexpected(fmt::format("{} is not one of SGD2FreeRes's resolutions.", chosen));
    settings["Ingame Resolution Mode"] = *index;

    // The file's own indentation: that of its first indented line, else four spaces.
    std::string indent = "    ";
    std::size_t start = 0;
    const std::string_view body = without_boms(text);
    while (start < body.size()) {
        const std::size_t end = std::min(body.find('\n', start), body.size());
        const std::string_view line = body.substr(start, end - start);
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            indent = std::string(line.substr(0, line.find_first_not_of(" \t")));
            break;
        }
        start = end + 1;
    }
    // The library indents with one repeated character: one space a level, then each level becomes the file's unit
    // (a tab and two spaces stay a tab and two spaces). No JSON string holds a raw line break, so lines are safe.
    const std::string flat = found->document.dump(1, ' ');
    std::string out;
    out.reserve(flat.size() * indent.size());
    for (std::size_t at = 0; at < flat.size();) {
        const std::size_t end = std::min(flat.find('\n', at), flat.size());
        std::size_t levels = 0;
        while (at + levels < end && flat[at + levels] == ' ') ++levels;
        for (std::size_t i = 0; i < levels; ++i) out += indent;
        out.append(flat, at + levels, end - at - levels);
        if (end < flat.size()) out += '\n';
        at = end + 1;
    }
    std::string_view trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.remove_suffix(1);
    if (trimmed.ends_with('\n')) out += '\n';
    if (text.find("\r\n") != std::string_view::npos) {
        std::string crlf;
        crlf.reserve(out.size() + out.size() / 16);
        for (char c : out) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        out = std::move(crlf);
    }
    if (text.starts_with(bom)) out.insert(0, bom);
    return out;
}

}  // namespace larkspire
