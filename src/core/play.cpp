#include "core/play.h"

#include <algorithm>

#include <charconv>
#include <fmt/format.h>

#include "core/text.h"
#include "core/utf16.h"

namespace larkspire {

namespace {

bool is_all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

struct Gateway {
    std::string address, zone, name;
};

// The entries from the third line on, three lines each while a full entry remains; nothing under five lines.
std::vector<Gateway> gateway_entries(const std::vector<std::string>& lines) {
    std::vector<Gateway> entries;
    if (lines.size() < 5) return entries;
    for (std::size_t i = 2; i + 3 <= lines.size(); i += 3) entries.push_back({lines[i], lines[i + 1], lines[i + 2]});
    return entries;
}

std::string two_digits(std::size_t number) {
    std::string text = std::to_string(number);
    return text.size() < 2 ? "0" + text : text;
}

// "+7" and " 12 " read; anything else, or a number past 64 bits, reads as 0.
std::uint64_t default_number(std::string_view line) {
    std::string_view text = trim(line);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (!is_all_digits(text)) return 0;
    std::uint64_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return 0;
    return value;
}

struct Layer {
    std::string_view token, description;
};
constexpr Layer layers[] = {
    {"WIN95", "Windows 95 compatibility mode"},
    {"WIN98", "Windows 98 / Windows Me compatibility mode"},
    {"NT4SP5", "Windows NT 4.0 (Service Pack 5) compatibility mode"},
    {"WIN2000", "Windows 2000 compatibility mode"},
    {"WINXPSP2", "Windows XP (Service Pack 2) compatibility mode"},
    {"WINXPSP3", "Windows XP (Service Pack 3) compatibility mode"},
    {"WINSRV03SP1", "Windows Server 2003 (Service Pack 1) compatibility mode"},
    {"WINSRV08SP1", "Windows Server 2008 (Service Pack 1) compatibility mode"},
    {"VISTARTM", "Windows Vista compatibility mode"},
    {"VISTASP1", "Windows Vista (Service Pack 1) compatibility mode"},
    {"VISTASP2", "Windows Vista (Service Pack 2) compatibility mode"},
    {"WIN7RTM", "Windows 7 compatibility mode"},
    {"WIN8RTM", "Windows 8 compatibility mode"},
    {"RUNASADMIN", "Run this program as an administrator"},
    {"RUNASINVOKER", "Run without administrator rights"},
    {"256COLOR", "Reduced colour mode (8-bit, 256 colours)"},
    {"16BITCOLOR", "Reduced colour mode (16-bit, 65536 colours)"},
    {"640X480", "Run in 640 x 480 screen resolution"},
    {"DISABLETHEMES", "Disable visual themes"},
    {"DISABLEDWM", "Disable desktop composition"},
    {"DISABLEDXMAXIMIZEDWINDOWEDMODE", "Disable fullscreen optimisations"},
    {"TRANSFORMLEGACYCOLORMANAGED", "Use legacy display ICC colour management"},
    {"HIGHDPIAWARE", "Override high DPI scaling behaviour, scaling performed by: Application"},
};

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::vector<std::string> multi_sz_lines(std::string_view bytes) {
    std::string text = utf8_of_utf16(utf16_from_le_bytes(bytes));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nul = text.find('\0', start);
        lines.push_back(text.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
        if (nul == std::string::npos) break;
        start = nul + 1;
    }
    return lines;
}

std::string multi_sz_bytes(const std::vector<std::string>& lines) {
    std::u16string units;
    for (const auto& line : lines) {
        units += utf16_of(line);
        units += u'\0';
    }
    units += u'\0';
    return le_bytes_of(units);
}

std::vector<std::string> gateway_lines_with(const std::vector<std::string>& existing, std::string_view address,
                                            std::string_view display_name) {
    const std::string version =
        !existing.empty() && is_all_digits(trim(existing[0])) ? existing[0] : std::string("1001");
    std::vector<Gateway> kept;
    for (auto& entry : gateway_entries(existing))
        if (!trim(entry.address).empty()) kept.push_back(std::move(entry));

    std::size_t position = 0;
    for (std::size_t i = 0; i < kept.size() && position == 0; ++i)
        if (iequals_ascii(trim(kept[i].address), address)) position = i + 1;
    if (position == 0) {
        const std::string_view name = trim(display_name);
        kept.push_back({std::string(trim(address)), "0", std::string(name.empty() ? trim(address) : name)});
        position = kept.size();
    }

    std::vector<std::string> lines{version, two_digits(position)};
    for (const auto& entry : kept) {
        lines.push_back(entry.address);
        lines.push_back(entry.zone);
        lines.push_back(entry.name);
    }
    return lines;
}

GatewayReach gateway_reach(const std::vector<std::string>& lines, std::string_view address) {
    GatewayReach reach;
    if (trim(address).empty() || lines.size() < 2) return reach;
    const std::uint64_t preferred = default_number(lines[1]);
    std::optional<std::string> elsewhere;
    std::uint64_t number = 0;
    for (std::size_t i = 2; i + 3 <= lines.size(); i += 3) {
        ++number;
        if (!iequals_ascii(trim(lines[i]), trim(address))) continue;
        if (number == preferred) return {GatewayReach::Kind::AtDefault, {}};
        if (!elsewhere) elsewhere = lines[i + 2];
    }
    if (elsewhere) return {GatewayReach::Kind::Elsewhere, *elsewhere};
    return reach;
}

std::vector<std::string> split_start_arguments(std::string_view args) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, in_word = false;
    for (char c : args) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(std::move(word));
    return words;
}

LaunchCommand launch_command(const StartCommand& start, bool windowed, bool has_renderer_wrapper,
                             const std::filesystem::path& game_folder) {
    std::vector<std::string> words;
    bool has_3dfx = false;
    for (auto& word : split_start_arguments(start.args)) {
        if (iequals_ascii(word, "-3dfx")) {
            if (has_3dfx) continue;
            has_3dfx = true;
        }
        words.push_back(std::move(word));
    }
    if (!has_3dfx) words.insert(words.begin(), "-3dfx");
    if (windowed && !has_renderer_wrapper) {
        bool has_w = false;
        for (const auto& word : words) has_w = has_w || iequals_ascii(word, "-w");
        if (!has_w) words.emplace_back("-w");
    }
    std::string exe(start.exe);
    for (char& c : exe)
        if (c == '/') c = '\\';
    // Windows takes either separator; elsewhere the program is found with the platform's own.
    std::filesystem::path relative;
#ifdef _WIN32
    relative = std::filesystem::path(exe);
#else
    relative = std::filesystem::path(start.exe);
#endif
    return {game_folder / relative, std::move(words), game_folder, {{"__COMPAT_LAYER", "RunAsInvoker"}}};
}

std::optional<std::string_view> start_error_text(std::uint32_t code) {
    switch (code) {
        case 2:
        case 3: return "Windows can't find it";
        case 5: return "Windows refused it (an antivirus or the folder's permissions)";
        case 193:
        case 216: return "it isn't a program this Windows can run";
        case 225: return "Windows Security blocked it as a threat";
        case 226: return "Windows Security removed it";
        case 1223: return "the administrator prompt was turned down";
        case 1260:
        case 4551: return "a Windows policy blocked it (Smart App Control, or an organisation's rules)";
        default: return std::nullopt;
    }
}

std::string start_failure_text(std::uint32_t code) {
    if (const auto phrase = start_error_text(code))
        return fmt::format("The game did not start: {} (code {}).", *phrase, code);
    return fmt::format("The game did not start (Windows said {}).", code);
}

std::string registry_failure_text(const std::vector<std::string>& names, std::string_view keeper) {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) joined += i + 1 == names.size() ? " and " : ", ";
        joined += names[i];
    }
    return fmt::format("{} would not let the launcher write {} to the registry.", keeper, joined);
}

std::vector<std::string> compatibility_descriptions(std::string_view value) {
    std::vector<std::string> tokens;
    for (const auto word : split_words(value)) tokens.push_back(ascii_upper(word));
    bool has_gdi = false, has_unaware = false;
    for (const auto& token : tokens) {
        has_gdi = has_gdi || token == "GDIDPISCALING";
        has_unaware = has_unaware || token == "DPIUNAWARE";
    }
    std::vector<std::string> out;
    for (const auto& token : tokens) {
        if (token.find_first_not_of("~$") == std::string::npos) continue;  // Windows' markers before the options
        if (token == "DPIUNAWARE") {
            if (!has_gdi) out.emplace_back("Override high DPI scaling behaviour, scaling performed by: System");
            continue;
        }
        if (token == "GDIDPISCALING" && has_unaware) {
            out.emplace_back("Override high DPI scaling behaviour, scaling performed by: System (Enhanced)");
            continue;
        }
        std::string description = token;
        for (const auto& layer : layers)
            if (layer.token == token) description = std::string(layer.description);
        out.push_back(std::move(description));
    }
    return out;
}

std::uint64_t poll_interval(const std::optional<std::string>& text) {
    constexpr std::uint64_t fallback = 300;
    if (!text) return fallback;
    std::string_view value = trim(*text);
    if (value.empty()) return fallback;
    if (value.front() == '+') value.remove_prefix(1);
    if (!is_all_digits(value)) return fallback;
    std::uint64_t seconds = 0;
    const auto read = std::from_chars(value.data(), value.data() + value.size(), seconds).ec;
    if (read == std::errc::result_out_of_range) return MAX_POLL_SECONDS;
    if (read != std::errc()) return fallback;
    return seconds <= 4 ? fallback : std::min(seconds, MAX_POLL_SECONDS);
}

std::string account_page(std::string_view site) {
    while (!site.empty() && site.back() == '/') site.remove_suffix(1);
    return std::string(site) + "/account#create";
}

}  // namespace larkspire
