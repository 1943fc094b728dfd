// The launcher's look over Dear ImGui: its colours, fonts and style, the stone backdrop and the title bar.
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

#include "core/theme.h"

namespace larkspire::ui {

// The palette (RGB; alpha 0 ... 255).
constexpr ImU32 rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }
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

// The three families: display (the realm's exocet, else Cinzel), text (the realm's formal, else Cormorant) and
// strong (Cormorant bold).
enum class Face : std::uint8_t { Display, Text, Strong };

// A text style at this frame's scale: the font baked for it and the pixel size to draw at.
struct Type {
    ImFont* font = nullptr;
    float px = 0;
};

// The fonts as the toolkit's atlas, each text style baked at the size it is drawn at, so text stays sharp at any
// scale. A style asked for at a size the atlas lacks is drawn from the nearest font meanwhile, and the atlas is
// rebuilt between frames.
class Fonts {
public:
    // The scale this frame draws at; forgets the smallest text of the frame before.
    void begin_frame(float s);
    float scale() const { return scale_; }
    // `floor`: the least pixel size for this style, when it is above the legible floor every text keeps.
    Type type(Face face, float design, float floor = 0) const;
    // The body style, the toolkit's own default font.
    Type body() const { return type(Face::Text, 17); }
    ImVec2 measure(Face face, float design, std::string_view text, float wrap = 0) const;
    // Draws the text (wrapped when wrap is above 0) and gives its height.
    float draw(ImDrawList* draw, Face face, float design, ImVec2 place, ImU32 colour, std::string_view text,
               float wrap = 0) const;
    // The smallest text this frame drew, in pixels.
    float smallest() const { return smallest_; }
    // How many text styles the atlas holds: the same at every scale, however often the window is resized.
    std::size_t styles() const { return wanted_.size(); }

    // True when a style was drawn at a size the atlas lacks, or the realm's fonts changed.
    bool stale(const std::optional<std::string>& exocet, const std::optional<std::string>& formal) const;
    // Bakes every style asked for so far at this scale, with the realm's fonts when given. Between frames only.
    void rebuild(const std::optional<std::string>& exocet, const std::optional<std::string>& formal);

private:
    struct Style {
        Face face;
        float design;  // size in design points
        float floor;   // least pixel size
        auto operator<=>(const Style&) const = default;
    };
    float scale_ = 1;
    std::optional<std::string> exocet_, formal_;  // the atlas reads the bytes in place
    std::map<Style, std::pair<ImFont*, float>> baked_;  // with the pixel size baked at
    mutable std::set<Style> wanted_;
    mutable float smallest_ = 0;
};

// The pixel size of a text style at scale s: never below the floor that stays legible.
inline constexpr float TEXT_FLOOR = 11;
float text_px(float design, float s, float floor = 0);

// The style, the same in the toolkit's dark and light variants, its sizes at scale s.
void apply_style(float s);
// The stone texture, made once; 0 when the driver would not take it.
ImTextureID make_stone_texture();

void draw_stone(ImDrawList* draw, ImTextureID stone, const Rect& r);

struct ArtTexture {
    ImTextureID texture{};
    float width = 0, height = 0;
};

// The realm's art pictures as textures, loaded again when the art cache says they changed.
struct ArtSet {
    std::map<std::string, ArtTexture, std::less<>> pictures;
    bool loaded = false;
    std::uint64_t generation = 0;
    std::optional<std::string> exocet, formal;  // the downloaded fonts' bytes, when usable
    ~ArtSet();
    const ArtTexture* find(std::string_view id) const;
};

// Loads the art cache's pictures unless the set was loaded for this generation already.
void load_art_set(ArtSet& art, const std::filesystem::path& launcher_folder, std::uint64_t generation);

// The home page's pictures (the hero and the news cards' images) as textures by their hash. A hash whose file
// could not be read is not tried again until the art cache says it stored new pictures.
struct HomePictures {
    std::map<std::string, ArtTexture, std::less<>> textures;
    std::set<std::string, std::less<>> failed;
    std::optional<std::uint64_t> generation;
    ~HomePictures();
    const ArtTexture* find(std::string_view sha256) const;
};

// Loads the listed pictures that have no texture yet (PNG or JPEG, at most 8192 on a side).
void load_home_pictures(HomePictures& pictures, const std::filesystem::path& launcher_folder, std::uint64_t generation,
                        const std::vector<std::string>& hashes);

// The nine-slice settings of the framed art pictures.
inline const NineSlice PANEL_SLICE{{80, 80, 80, 80}, {40, 40, 40, 40}, true, false};
inline const NineSlice STILL_FRAME_SLICE{{13, 13, 13, 13}, {13, 13, 13, 13}, false, false};
inline const NineSlice BUTTON_SLICE{{4, 4, 4, 4}, {4, 4, 4, 4}, true, false};
inline const NineSlice TITLEBAR_SLICE{{0, 44, 0, 44}, {0, 44, 0, 44}, true, true};

// An art picture stretched into R by its nine-slice settings, or the picture's flat stand-in when it is missing.
void draw_nine_slice(ImDrawList* draw, const ArtSet& art, std::string_view id, const NineSlice& slice, const Rect& r,
                     float s);

enum class ButtonState { Normal, Hovered, Selected, Disabled };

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

// Where the pointer is for the launcher's own controls: nowhere while a popup is open, or while it is over one of
// the toolkit's windows other than the one the controls are drawn into, or outside the visible part of a scrolled
// region; so a click there never reaches what lies under it.
ImVec2 pointer();
bool pointer_in(const Rect& r);
// A click on R: pressed and released inside it.
bool clicked_in(const Rect& r);
// The visible part of a scrolled region, while its controls are drawn.
void push_visible(const Rect& r);
void pop_visible();
// The controls that follow are drawn into the current toolkit window rather than on the background.
void set_in_area(bool inside);

// Names the controls of the frame with their places; when LARKSPIRE_UI_MAP names a file, the list is written
// there whenever it changes, so scripted players can find them. A control is listed with the panel it stands in,
// and only the part of it that can be seen.
void note_panel(std::string_view id, const Rect& r);
void note_control(std::string_view id, const Rect& r, bool enabled = true);
// A text the screen shows, listed the same way ("id = text").
void note_value(std::string_view id, std::string_view text);
void write_controls();

}  // namespace larkspire::ui
