// The launcher's text: its three families baked into the toolkit's atlas at the sizes they are drawn at.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace larkspire::ui {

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

}  // namespace larkspire::ui
