#include "core/site.h"

#include <system_error>

#include "core/names.h"
#include "core/text.h"

namespace larkspire {

std::optional<std::string> parse_site_field(const unsigned char* data, std::size_t length) {
    if (data == nullptr || length <= SITE_MARKER_SIZE) return std::nullopt;
    std::string candidate;
    for (std::size_t i = SITE_MARKER_SIZE; i < length && data[i] != 0; ++i) candidate += static_cast<char>(data[i]);

    if (candidate.size() < 7) return std::nullopt;
    std::string_view scheme;
    if (candidate.starts_with("https://")) scheme = "https://";
    else if (candidate.starts_with("http://")) scheme = "http://";
    else return std::nullopt;
    for (char c : candidate) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x21 || b > 0x7E) return std::nullopt;
    }
    while (!candidate.empty() && candidate.back() == '/') candidate.pop_back();
    // A scheme with nothing after it names no site at all; without this "http://" would become "http:".
    if (candidate.size() <= scheme.size()) return std::nullopt;
    return candidate;
}

std::optional<std::string> resolve_site_from(const SiteSlot& slot, const std::optional<std::string>& env_site) {
    if (auto site = parse_site_field(slot.data(), slot.size())) return site;
    if (!env_site || !is_valid_utf8(*env_site)) return std::nullopt;
    std::string buffer(SITE_MARKER_SIZE, '\0');
    buffer += *env_site;
    return parse_site_field(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size());
}

std::string site_folder_key(std::string_view site) {
    const std::size_t scheme_end = site.find("://");
    std::string_view rest = scheme_end == std::string_view::npos ? site : site.substr(scheme_end + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    std::string key;
    for (char c : rest) key += (is_ascii_alnum(c) || c == '-' || c == '.') ? c : '_';
    // A host of dots (or none) would name the parent folder or the shared one; realm lists come from outside.
    if (key.find_first_not_of('.') == std::string::npos) key.assign(key.empty() ? 1 : key.size(), '_');
    return key;
}

std::string previous_site_key(std::string_view site) {
    const std::size_t scheme_end = site.find("://");
    if (scheme_end == std::string_view::npos) return "local";
    std::string_view rest = site.substr(scheme_end + 3);
    rest = rest.substr(0, rest.find_first_of(":/"));
    return rest.empty() ? std::string("local") : std::string(rest);
}


namespace {

struct PreviousLines {
    std::optional<bool> windowed;
    std::optional<std::string> game_dir;
};

// The first windowed= and game_dir= lines; text that is not UTF-8 cannot name a folder (Windows would refuse to
// make a path of it), so it counts as empty.
PreviousLines previous_lines(std::string_view text) {
    PreviousLines found;
    if (!is_valid_utf8(text)) return found;
    std::optional<bool>& windowed = found.windowed;
    std::optional<std::string>& game_dir = found.game_dir;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trim(std::string_view(text).substr(start, end - start));
        if (!windowed && line.starts_with("windowed=")) {
            const std::string_view value = trim(line.substr(9));
            windowed = value == "1" || iequals_ascii(value, "true");
        }
        if (!game_dir && line.starts_with("game_dir=")) game_dir = std::string(trim(line.substr(9)));
        start = end + 1;
    }
    return found;
}

std::optional<PreviousSettings> previous_settings_of(const PreviousLines& lines) {
    if (!lines.game_dir || lines.game_dir->empty()) return std::nullopt;
    return PreviousSettings{utf8_of(trimmed_folder(path_from_utf8(*lines.game_dir))), lines.windowed.value_or(false)};
}

}  // namespace

std::optional<PreviousSettings> previous_settings(std::string_view settings_text,
                                                  const std::optional<std::filesystem::path>& game_beside) {
    const PreviousLines lines = previous_lines(settings_text);
    if (auto previous = previous_settings_of(lines)) return previous;
    if (!game_beside) return std::nullopt;
    return PreviousSettings{utf8_of(*game_beside), lines.windowed.value_or(false)};
}


bool parse_previous_windowed(std::string_view text) { return previous_lines(text).windowed.value_or(false); }

std::optional<PreviousSettings> parse_previous_settings(std::string_view text) {
    return previous_settings_of(previous_lines(text));
}

StartupFailure no_site_failure() {
    return {"This launcher does not know its realm",
            "Download it again from the realm's site: the copy there knows where to look."};
}

StartupFailure no_folder_failure() {
    return {"This launcher does not know its realm",
            "The launcher could not make its folder in your profile (%APPDATA%)."};
}

}  // namespace larkspire
