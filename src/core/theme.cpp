#include "core/theme.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace larkspire {

namespace {

struct Grid {
    std::uint32_t seed;
    int size;
    float weight;
};
constexpr Grid grids[] = {{0x9E37A9EA, 8, 0.55f}, {0x3C6F239B, 32, 0.3f}, {0xDAA69D4C, 128, 0.15f}};

float smooth(float t) { return t * t * (3 - 2 * t); }

// Lays `count` pieces of a middle cell evenly: the cell is cut into tiles of about `tile`.
std::vector<std::pair<float, float>> spans(float from, float to, float tile, bool tiled) {
    const float length = to - from;
    if (!tiled || tile <= 0) return {{from, to}};
    const int count = std::max(1, static_cast<int>(std::lround(length / tile)));
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(from + length * static_cast<float>(i) / static_cast<float>(count),
                         from + length * static_cast<float>(i + 1) / static_cast<float>(count));
    return out;
}

std::optional<std::uint32_t> version_number(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::vector<float> stone_grid(std::uint32_t seed, int size) {
    std::vector<float> values(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    std::uint32_t x = seed;
    for (auto& value : values) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        value = static_cast<float>(x % 1000) / 1000.0f;
    }
    return values;
}

std::vector<std::uint8_t> make_stone_pixels() {
    std::vector<std::vector<float>> values;
    for (const auto& grid : grids) values.push_back(stone_grid(grid.seed, grid.size));
    std::vector<std::uint8_t> pixels(256 * 256 * 4);
    for (int r = 0; r < 256; ++r) {
        for (int c = 0; c < 256; ++c) {
            float sum = 0;
            for (std::size_t k = 0; k < std::size(grids); ++k) {
                const int n = grids[k].size;
                const auto& g = values[k];
                const float fx = static_cast<float>(c) * static_cast<float>(n) / 256.0f;
                const float fy = static_cast<float>(r) * static_cast<float>(n) / 256.0f;
                const int i = static_cast<int>(std::floor(fx)) % n, j = static_cast<int>(std::floor(fy)) % n;
                const int i1 = (i + 1) % n, j1 = (j + 1) % n;
                const float tx = smooth(fx - std::floor(fx)), ty = smooth(fy - std::floor(fy));
                const auto at = [&](int row, int column) { return g[static_cast<std::size_t>(row * n + column)]; };
                const float top = at(j, i) + (at(j, i1) - at(j, i)) * tx;
                const float bottom = at(j1, i) + (at(j1, i1) - at(j1, i)) * tx;
                sum += (top + (bottom - top) * ty) * grids[k].weight;
            }
            const float v = 0.5f * sum + 0.75f;
            const auto channel = [](float value) {
                return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
            };
            std::uint8_t* pixel = &pixels[static_cast<std::size_t>((r * 256 + c) * 4)];
            pixel[0] = channel(v * 20);
            pixel[1] = channel(v * 17);
            pixel[2] = channel(v * 13);
            pixel[3] = 255;
        }
    }
    return pixels;
}

std::vector<Quad> nine_slice_quads(const NineSlice& slice, float pw, float ph, const Rect& r, float s) {
    std::vector<Quad> quads;
    if (pw <= 0 || ph <= 0 || r.width() <= 0 || r.height() <= 0) return quads;
    Margins t{slice.target.top * s, slice.target.right * s, slice.target.bottom * s, slice.target.left * s};
    const float across = t.left + t.right, down = t.top + t.bottom;
    if (across > r.width() || down > r.height()) {
        float k = 1;
        if (across > 0) k = std::min(k, r.width() / across);
        if (down > 0) k = std::min(k, r.height() / down);
        t = {t.top * k, t.right * k, t.bottom * k, t.left * k};
    }
    Margins m = slice.source;
    m.top = std::clamp(m.top, 0.0f, ph);
    m.bottom = std::clamp(m.bottom, 0.0f, ph - m.top);
    m.left = std::clamp(m.left, 0.0f, pw);
    m.right = std::clamp(m.right, 0.0f, pw - m.left);

    const float xs[4] = {r.left, r.left + t.left, r.right - t.right, r.right};
    const float ys[4] = {r.top, r.top + t.top, r.bottom - t.bottom, r.bottom};
    const float us[4] = {0, m.left / pw, (pw - m.right) / pw, 1};
    const float vs[4] = {0, m.top / ph, (ph - m.bottom) / ph, 1};

    // The tile sizes of the middle column and row: the source's middle at the other direction's scale.
    const auto scale_of = [](float target_a, float source_a, float target_b, float source_b, float target_mid,
                             float source_mid) {
        if (target_a > 0 && source_a > 0) return target_a / source_a;
        if (target_b > 0 && source_b > 0) return target_b / source_b;
        return source_mid > 0 ? target_mid / source_mid : 0.0f;
    };
    const float middle_width = pw - m.left - m.right, middle_height = ph - m.top - m.bottom;
    const float vertical = scale_of(t.top, m.top, t.bottom, m.bottom, ys[2] - ys[1], middle_height);
    const float horizontal = scale_of(t.left, m.left, t.right, m.right, xs[2] - xs[1], middle_width);

    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1 && !slice.fill_centre) continue;
            if (xs[column + 1] - xs[column] <= 0 || ys[row + 1] - ys[row] <= 0) continue;
            const auto columns = spans(xs[column], xs[column + 1], middle_width * vertical, slice.tile_edges && column == 1);
            const auto rows = spans(ys[row], ys[row + 1], middle_height * horizontal, slice.tile_edges && row == 1);
            for (const auto& [top, bottom] : rows)
                for (const auto& [left, right] : columns)
                    quads.push_back({{left, top, right, bottom}, {us[column], vs[row], us[column + 1], vs[row + 1]}});
        }
    }
    return quads;
}

Rect cover_crop(float pw, float ph, float rw, float rh, float fx, float fy) {
    if (pw <= 0 || ph <= 0 || rw <= 0 || rh <= 0) return {0, 0, 1, 1};
    const float a = pw / ph, b = rw / rh;
    if (a <= b) {
        const float k = a / b;
        const float top = std::clamp(std::clamp(fy, 0.0f, 1.0f) - k / 2, 0.0f, 1 - k);
        return {0, top, 1, top + k};
    }
    const float k = b / a;
    const float left = std::clamp(std::clamp(fx, 0.0f, 1.0f) - k / 2, 0.0f, 1 - k);
    return {left, 0, left + k, 1};
}

float layout_scale(float width, float height) { return std::clamp(std::min(width / 1280, height / 720), 0.55f, 2.0f); }

std::optional<WindowPlacement> fit_to_monitor(float outer_width, float outer_height, float monitor_width,
                                              float monitor_height) {
    if (outer_width <= 0.92f * monitor_width && outer_height <= 0.88f * monitor_height) return std::nullopt;
    const float s = std::min(0.92f * monitor_width / 1280, 0.88f * monitor_height / 720);
    const float width = std::max(1280 * s, 720.0f), height = std::max(720 * s, 405.0f);
    return WindowPlacement{width, height, std::max(0.0f, (monitor_width - width) / 2),
                           std::max(0.0f, (monitor_height - height) / 2)};
}

std::optional<std::string> low_gl_version(std::string_view version) {
    const std::size_t start = version.find_first_of("0123456789");
    if (start == std::string_view::npos) return std::nullopt;
    std::size_t end = start;
    while (end < version.size() && ((version[end] >= '0' && version[end] <= '9') || version[end] == '.')) ++end;
    std::vector<std::string_view> pieces;
    for (std::string_view run = version.substr(start, end - start); !run.empty();) {
        const std::size_t dot = run.find('.');
        if (dot != 0) pieces.push_back(run.substr(0, dot));
        if (dot == std::string_view::npos) break;
        run.remove_prefix(dot + 1);
    }
    if (pieces.empty()) return std::nullopt;
    const auto major = version_number(pieces[0]);
    if (!major) return std::nullopt;
    const std::uint32_t minor = pieces.size() > 1 ? version_number(pieces[1]).value_or(0) : 0;
    if (*major > 3 || (*major == 3 && minor >= 3)) return std::nullopt;
    return std::to_string(*major) + "." + std::to_string(minor);
}

namespace {
float luminance(Rgb c) {
    const auto channel = [](int v) {
        const float x = static_cast<float>(std::clamp(v, 0, 255)) / 255.0f;
        return x <= 0.03928f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}
}  // namespace

float contrast_ratio(Rgb a, Rgb b) {
    const float x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05f) / (std::min(x, y) + 0.05f);
}

Rgb shaded(Rgb c, int alpha) {
    const auto keep = [&](int v) { return static_cast<int>(std::lround(v * (255 - alpha) / 255.0)); };
    return {keep(c.r), keep(c.g), keep(c.b)};
}

namespace {

// The start of each UTF-8 character of the text, and its end.
std::vector<std::size_t> character_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

}  // namespace

std::string path_cut_to_width(std::string_view path, float width, const std::function<float(std::string_view)>& measure) {
    if (measure(path) <= width) return std::string(path);
    constexpr std::string_view dots = "…";
    const std::vector<std::size_t> starts = character_starts(path);
    const std::size_t last_separator = path.find_last_of("\\/");
    const std::size_t tail_start = last_separator == std::string_view::npos ? 0 : last_separator;
    const std::string tail(path.substr(tail_start));
    if (tail_start == 0 || measure(std::string(dots) + tail) > width) {
        // Not even the folder's own name fits: as much of its end as does.
        for (std::size_t start : starts) {
            const std::string cut = std::string(dots) + std::string(path.substr(start));
            if (measure(cut) <= width) return cut;
        }
        return std::string(dots);
    }
    // The longest start that fits before the ellipsis and the whole last part.
    std::string best = std::string(dots) + tail;
    for (std::size_t end : starts) {
        if (end == 0 || end > tail_start) continue;
        const std::string cut = std::string(path.substr(0, end)) + std::string(dots) + tail;
        if (measure(cut) > width) break;
        best = cut;
    }
    return best;
}

}  // namespace larkspire
