// The window's look that is arithmetic rather than drawing: the stone texture, how framed pictures are cut and
// laid, how a picture covers a rectangle, the layout scale, fitting the window to its monitor, and telling an
// OpenGL too old for the launcher's look.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

// The three grids of random values behind the stone, in row order (8x8, 32x32, 128x128).
std::vector<float> stone_grid(std::uint32_t seed, int size);

// 256 by 256 RGBA pixels in row order, the same on every start.
std::vector<std::uint8_t> make_stone_pixels();

struct Rect {
    float left = 0, top = 0, right = 0, bottom = 0;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Margins {
    float top = 0, right = 0, bottom = 0, left = 0;
};

struct NineSlice {
    Margins source;  // pixels of the picture
    Margins target;  // design points, times s
    bool fill_centre = true;
    bool tile_edges = false;
};

// One textured rectangle: where it goes and which part of the picture (0 ... 1) it shows.
struct Quad {
    Rect place;
    Rect texture;
    bool operator==(const Quad&) const = default;
};

// The cells of a framed picture of the given size laid over R at scale s, row by row, without the empty ones
// (nor the middle one unless it is filled); middle rows and columns repeated when tile_edges is set.
std::vector<Quad> nine_slice_quads(const NineSlice& slice, float picture_width, float picture_height, const Rect& r,
                                   float s);

// Texture coordinates that fill a rectangle with a picture without distortion, around the focus point.
Rect cover_crop(float pw, float ph, float rw, float rh, float fx, float fy);

// s for a window area: min(width / 1280, height / 720), held to 0.55 ... 2.0.
float layout_scale(float width, float height);

// Where a window too large for its monitor goes: its new inner size and position; nothing when it fits.
struct WindowPlacement {
    float width = 0, height = 0, x = 0, y = 0;
};
std::optional<WindowPlacement> fit_to_monitor(float outer_width, float outer_height, float monitor_width,
                                              float monitor_height);

// The WCAG contrast ratio of two opaque colours (1 ... 21).
struct Rgb {
    int r = 0, g = 0, b = 0;
};
float contrast_ratio(Rgb a, Rgb b);
// A colour under black at the given alpha (0 ... 255).
Rgb shaded(Rgb c, int alpha);

// How a selected or a disabled button is shaded, and its label's colour, so its label reads at 4.5:1 on any
// button face from the fallback's grey to a light parchment.
inline constexpr int SELECTED_SHADE = 170;
inline constexpr int DISABLED_SHADE = 204;
inline constexpr Rgb DISABLED_LABEL{160, 148, 124};
// A tab not chosen: shaded as a selected button once was, with a parchment label; less shade while hovered.
inline constexpr int UNSELECTED_HOVER_SHADE = 145;
inline constexpr Rgb UNSELECTED_LABEL{226, 212, 184};

// The footer's text and the shade under it, so it reads at 4.5:1 on the rails' band from the fallback's black to a
// light brown.
inline constexpr int FOOTER_SHADE = 110;
inline constexpr Rgb FOOTER_LABEL{214, 200, 170};

// A folder's path cut to a width in its middle, with an ellipsis, so the folder's own name (the last part) stays
// whole and as much of the start as fits is kept; when even the last part does not fit, its end is kept. Cuts
// fall between whole UTF-8 characters; `measure` gives a text's drawn width.
std::string path_cut_to_width(std::string_view path, float width, const std::function<float(std::string_view)>& measure);

// "2.1" for an OpenGL version text below 3.3; nothing for 3.3 and above, or a text with no version in it.
std::optional<std::string> low_gl_version(std::string_view version);

}  // namespace larkspire
