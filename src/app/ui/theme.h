// The launcher's look over Dear ImGui: its colours and style, and the drawing the screens compose (framed art,
// rails, the title bar, buttons, plates, ticks, links, cards, the navigation row and the sub-page frame).
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/control_map.h"
#include "app/ui/fonts.h"
#include "app/ui/textures.h"
#include "core/theme.h"

namespace larkspire::ui {

// The palette (RGB; alpha 0 ... 255).
constexpr ImU32 rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }
constexpr ImU32 rgb(Rgb c) { return rgb(c.r, c.g, c.b); }
inline constexpr ImU32 INK = rgb(0, 0, 0);
inline constexpr ImU32 PARCHMENT = rgb(194, 181, 156);
inline constexpr ImU32 BRIGHT = rgb(236, 228, 210);
inline constexpr ImU32 MUTED = rgb(147, 135, 111);
inline constexpr ImU32 GOLD = rgb(199, 179, 119);
inline constexpr ImU32 PALE_GOLD = rgb(233, 223, 166);
inline constexpr ImU32 ACCENT = rgb(243, 166, 64);
inline constexpr ImU32 BRONZE = rgb(138, 122, 74);
inline constexpr ImU32 AMBER = rgb(255, 163, 26);
inline constexpr ImU32 GREEN = rgb(143, 191, 106);
inline constexpr ImU32 RED = rgb(232, 96, 79);


// The style, the same in the toolkit's dark and light variants, its sizes at scale s.
void apply_style(float s);

// The nine-slice settings of the framed art pictures.
inline const NineSlice PANEL_SLICE{{80, 80, 80, 80}, {40, 40, 40, 40}, true, false};
inline const NineSlice STILL_FRAME_SLICE{{13, 13, 13, 13}, {13, 13, 13, 13}, false, false};
inline const NineSlice BUTTON_SLICE{{4, 4, 4, 4}, {4, 4, 4, 4}, true, false};
inline const NineSlice TITLEBAR_SLICE{{0, 44, 0, 44}, {0, 44, 0, 44}, true, true};

// An art picture stretched into R by its nine-slice settings, or the picture's flat stand-in when it is missing.
void draw_nine_slice(ImDrawList* draw, const ArtSet& art, std::string_view id, const NineSlice& slice, const Rect& r,
                     float s);

// Selected and Unselected are the two kinds of a tab: the chosen one keeps the bright face and gains a frame in
// the accent colour; the others recede, shaded, with a quieter label (lighter while hovered).
enum class ButtonState { Normal, Hovered, Selected, Unselected, UnselectedHovered, Disabled };

// `size` is the label's design size; the label is cut at the button's edges.
void draw_button(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, const Rect& r, const std::string& label,
                 float size, ButtonState state);
// A button's width for its label: at least `least`, and wide enough for the label with room on both sides.
float button_width(const Fonts& fonts, const std::string& label, float size, float least, float s);
// A progress bar over R: the share done, or, without one, a block sweeping across.
void draw_progress(ImDrawList* draw, const Rect& r, std::optional<float> fraction);
// The text cut with an ellipsis where it would run past the width.
std::string ellipsized(const Fonts& fonts, Face face, float size, const std::string& text, float width);
void draw_plate(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, const Rect& r, const std::string& label, float s);
void draw_tick(ImDrawList* draw, const Rect& q, bool ticked, bool hovered);
// The link's text and underline; true when it was clicked.
bool draw_link(ImDrawList* draw, const Fonts& fonts, Face face, float size, ImVec2 position, const std::string& text);

// A "Start from" card; true when an enabled card was clicked. Its height for a width comes from its texts.
float choice_card_height(const Fonts& fonts, float width, const std::string& title, const std::string& description, float s);
bool draw_choice_card(ImDrawList* draw, const Fonts& fonts, const Rect& r, const std::string& title,
                      const std::string& description, bool chosen, bool enabled, float s);

// The soft glow under the logo: full to 0.55 of the radii, fading to nothing at the rim.
void draw_logo_glow(ImDrawList* draw, ImVec2 centre, float radius_x, float radius_y);

// The navigation row, centred at the given top; the index of the item clicked, or -1. `current` is the page shown.
int draw_navigation(ImDrawList* draw, const Fonts& fonts, float centre_x, float top, float s,
                    const std::vector<std::string>& items, int current);

// The 1280 by 720 design at scale s, centred in the window (and at least `height` tall), so a window of another
// shape never stretches it.
Rect design_area(const Rect& window, float s, float height);

// The frame of the install, video and send-logs pages, over a window already filled with ink and carrying the
// title bar: the navigation row (none when the title is empty), the panel and its plate, the footer's rule and the
// strip under the panel.
struct SubPage {
    Rect panel;
    Rect body;    // the page's own content
    Rect footer;  // its buttons
    bool home_clicked = false;
    bool link_clicked = false;
};
struct SubPageNote {
    std::string text;
    ImU32 colour = PARCHMENT;
};
SubPage draw_sub_page(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, const Rect& window, float s,
                      const std::string& title, const std::string& heading, const std::string& subtitle,
                      const SubPageNote& note, const std::string& link);

// The rail band across R's top (66 x s high), mirrored top to bottom when not upright.
void draw_rails(ImDrawList* draw, const ArtSet& art, const Rect& r, float s, bool upright);

// What the title bar asked of the window this frame.
struct TitleBarActions {
    bool close = false, minimise = false, toggle_maximise = false;
    bool drag_started = false;
};
// The launcher's own title bar across the window's top (66 x s high): the rail band, minimise and close.
TitleBarActions draw_title_bar(ImDrawList* draw, const ArtSet& art, const Rect& window, float s);

inline ImVec2 at(float x, float y) { return ImVec2(x, y); }

}  // namespace larkspire::ui
