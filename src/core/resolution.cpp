#include "core/resolution.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/base.h"
#include "core/freeres.h"
#include "core/ini.h"
#include "core/names.h"
#include "core/text.h"

namespace larkspire {

ResolutionMechanism choose_mechanism(const std::optional<std::string>& d2mod_ini, bool resolution_dll_there) {
    bool freeres = false, resolution_dll = false;
    if (d2mod_ini) {
        for (const auto& section : ini::sections(ini::parse(ini::decode(*d2mod_ini).text))) {
            if (!iequals_ascii(section.name, "D2MOD")) continue;
            for (const auto& entry : section.entries) {
                std::string_view value = trim(entry.value);
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
                const std::size_t cut = value.find_last_of("\\/");
                const std::string_view file = cut == std::string_view::npos ? value : value.substr(cut + 1);
                freeres = freeres || iequals_ascii(file, "SGD2FreeRes.dll");
                resolution_dll = resolution_dll || iequals_ascii(file, "Resolution.dll");
            }
        }
    }
    if (freeres) return ResolutionMechanism::FreeRes;
    if (resolution_dll) return ResolutionMechanism::ResolutionDll;
    return resolution_dll_there ? ResolutionMechanism::ResolutionDll : ResolutionMechanism::FreeRes;
}

namespace {

// Optional sign and digits; a sign makes no size (sizes are not negative), digits past 32 bits neither.
std::optional<std::uint32_t> number_at(std::string_view text, std::size_t& i) {
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t from = i;
    std::uint64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(text[i++] - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    if (i == from || (negative && value != 0)) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<ScreenSize> parse_size(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_ascii_space(text[i])) ++i;
    const auto width = number_at(text, i);
    if (!width || i >= text.size() || (text[i] != 'x' && text[i] != 'X')) return std::nullopt;
    ++i;
    const auto height = number_at(text, i);
    if (!height) return std::nullopt;
    return ScreenSize{*width, *height};
}

std::vector<ScreenSize> resolution_list(const std::optional<std::string>& resolution_ini) {
    std::vector<ScreenSize> list = {{800, 600}};
    const auto add = [&](ScreenSize size) {
        if (list.size() < 32 && std::find(list.begin(), list.end(), size) == list.end()) list.push_back(size);
    };
    if (resolution_ini) {
        std::string value = ini::get(ini::parse(ini::decode(*resolution_ini).text), "Resolution", "List").value_or("");
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        std::size_t start = 0;
        while (start < value.size()) {
            const std::size_t end = std::min(value.find_first_of(", \t", start), value.size());
            const auto size = parse_size(std::string_view(value).substr(start, end - start));
            if (size && size->width >= 800 && size->width <= 1920 && size->height >= 600 && size->height <= 1080) add(*size);
            start = end + 1;
        }
    }
    if (list.size() == 1)
        for (ScreenSize size : {ScreenSize{800, 600}, {1024, 768}, {1068, 600}, {1280, 720}, {1536, 864}, {1664, 936},
                                {1920, 1080}})
            add(size);
    return list;
}

std::size_t chosen_resolution_entry(const std::vector<ScreenSize>& list, const std::optional<std::string>& saved) {
    if (list.empty()) return 0;
    std::optional<ScreenSize> read;
    if (saved) read = parse_size(trim(std::string_view(*saved).substr(0, saved->find('\n'))));
    if (!read) {
        const auto full_hd = std::find(list.begin(), list.end(), ScreenSize{1920, 1080});
        return full_hd != list.end() ? static_cast<std::size_t>(full_hd - list.begin()) : list.size() - 1;
    }
    if (const auto same = std::find(list.begin(), list.end(), *read); same != list.end())
        return static_cast<std::size_t>(same - list.begin());
    std::size_t best = 0;
    std::uint64_t best_area = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].width > read->width || list[i].height > read->height) continue;
        const std::uint64_t area = static_cast<std::uint64_t>(list[i].width) * list[i].height;
        if (area > best_area) {
            best = i;
            best_area = area;
        }
    }
    return best;
}

ScreenSize fit_to_work_area(ScreenSize size, std::int64_t work_width, std::int64_t work_height) {
    if (work_width <= 0 || work_height <= 0) return size;
    if (work_width < 320 || work_height < 240 || size.width == 0 || size.height == 0) return size;
    const float scale = std::min(static_cast<float>(work_width) * 0.9f / static_cast<float>(size.width),
                                 static_cast<float>(work_height) * 0.9f / static_cast<float>(size.height));
    const auto side = [&](std::uint32_t length) {
        const auto half = std::lround(static_cast<float>(length) * scale * 0.5f);
        return static_cast<std::uint32_t>(std::max<long>(2, 2 * half));
    };
    return {side(size.width), side(size.height)};
}

std::string size_text(ScreenSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

namespace {

// The stricter reading the window size uses: normalised, split at the first "x", each side "+"? digits (32 bits).
std::optional<ScreenSize> strict_size(std::string_view text) {
    const std::string normal = normalise_resolution(text);
    const std::size_t x = normal.find('x');
    if (x == std::string::npos) return std::nullopt;
    const auto side = [](std::string_view part) -> std::optional<std::uint32_t> {
        if (part.starts_with("+")) part.remove_prefix(1);
        if (part.empty()) return std::nullopt;
        std::uint64_t value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            if (value > 0xFFFFFFFFull) return std::nullopt;
        }
        return static_cast<std::uint32_t>(value);
    };
    const auto width = side(std::string_view(normal).substr(0, x));
    const auto height = side(std::string_view(normal).substr(x + 1));
    if (!width || !height) return std::nullopt;
    return ScreenSize{*width, *height};
}

}  // namespace

bool is_screen_choice_key(std::string_view section, std::string_view key) {
    if (!iequals_ascii(section, "Screen")) return false;
    return iequals_ascii(key, "fullscreen") || iequals_ascii(key, "window_width") || iequals_ascii(key, "window_height");
}

void apply_screen_choices(IniDocument& d2gl, bool windowed, std::string_view current_resolution,
                          std::int64_t work_width, std::int64_t work_height) {
    if (!windowed) {
        ini::set(d2gl, "Screen", "fullscreen", "true");
        return;
    }
    const ScreenSize game = strict_size(current_resolution).value_or(ScreenSize{1280, 720});
    const ScreenSize window = fit_to_work_area(game, work_width, work_height);
    ini::set(d2gl, "Screen", "fullscreen", "false");
    ini::set(d2gl, "Screen", "window_width", std::to_string(window.width));
    ini::set(d2gl, "Screen", "window_height", std::to_string(window.height));
}

}  // namespace larkspire
