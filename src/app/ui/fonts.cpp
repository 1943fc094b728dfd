#include "app/ui/fonts.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// The fonts are compiled in from the packages scripts/setup installs.
extern const unsigned char font_cinzel[];
extern const std::size_t font_cinzel_size;
extern const unsigned char font_cormorant[];
extern const std::size_t font_cormorant_size;
extern const unsigned char font_cormorant_bold[];
extern const std::size_t font_cormorant_bold_size;
extern const unsigned char font_fallback[];
extern const std::size_t font_fallback_size;

namespace larkspire::ui {

namespace {

// The symbols beyond Latin-1 the launcher draws (dashes, quotes and the ellipsis; the gear; the tick and cross),
// and for the text face, which carries the realm's own words, the arrows too. Every glyph is baked at every size
// in use, so the list stays short.
const ImWchar* extra_ranges(bool text) {
    static const ImWchar symbols[] = {0x2010, 0x2027, 0x2699, 0x2699, 0x2714, 0x2716, 0};
    static const ImWchar with_arrows[] = {0x2010, 0x2027, 0x2190, 0x21FF, 0x2699, 0x2699, 0x2714, 0x2716, 0};
    return text ? with_arrows : symbols;
}

// A family at one size: its first font, then (merged, for the glyphs it lacks) the rest of its list and the
// symbol fallback. Baked at the size it is drawn at and snapped to whole pixels, so it needs no oversampling.
ImFont* add_family(std::initializer_list<std::pair<const unsigned char*, std::size_t>> list, float pixels, bool text) {
    ImGuiIO& io = ImGui::GetIO();
    ImFont* font = nullptr;
    const auto config = [&] {
        ImFontConfig c;
        c.FontDataOwnedByAtlas = false;  // the bytes live in the program or in Fonts
        c.OversampleH = c.OversampleV = 1;
        c.PixelSnapH = true;
        c.MergeMode = font != nullptr;
        return c;
    };
    for (const auto& [bytes, size] : list) {
        ImFontConfig c = config();
        ImFont* added = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes), static_cast<int>(size), pixels,
                                                       &c, io.Fonts->GetGlyphRangesDefault());
        if (!font) font = added;
    }
    ImFontConfig merge = config();
    merge.MergeMode = true;
    io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(font_fallback), static_cast<int>(font_fallback_size),
                                   pixels, &merge, extra_ranges(text));
    return font;
}

}  // namespace

float text_px(float design, float s, float floor) { return std::max({std::round(design * s), TEXT_FLOOR, std::round(floor)}); }

void Fonts::begin_frame(float s) {
    scale_ = s;
    smallest_ = 0;
}

Type Fonts::type(Face face, float design, float floor) const {
    const float px = text_px(design, scale_, floor);
    const Style style{face, design, floor};
    wanted_.insert(style);
    if (smallest_ == 0 || px < smallest_) smallest_ = px;
    if (const auto found = baked_.find(style); found != baked_.end()) return {found->second.first, px};
    // Not baked yet: the nearest of the family serves for this frame, scaled.
    ImFont* nearest = nullptr;
    float distance = FLT_MAX;
    for (const auto& [baked_style, baked] : baked_)
        if (baked_style.face == face && std::abs(baked.second - px) < distance) {
            nearest = baked.first;
            distance = std::abs(baked.second - px);
        }
    if (!nearest && !baked_.empty()) nearest = baked_.begin()->second.first;
    return {nearest, px};
}

ImVec2 Fonts::measure(Face face, float design, std::string_view text, float wrap) const {
    const Type t = type(face, design);
    if (!t.font) return ImVec2(0, 0);
    return t.font->CalcTextSizeA(t.px, FLT_MAX, wrap, text.data(), text.data() + text.size());
}

float Fonts::draw(ImDrawList* draw, Face face, float design, ImVec2 place, ImU32 colour, std::string_view text,
                  float wrap) const {
    if (text.empty()) return 0;
    const Type t = type(face, design);
    if (!t.font) return 0;
    draw->AddText(t.font, t.px, place, colour, text.data(), text.data() + text.size(), wrap);
    return t.font->CalcTextSizeA(t.px, FLT_MAX, wrap, text.data(), text.data() + text.size()).y;
}

bool Fonts::stale(const std::optional<std::string>& exocet, const std::optional<std::string>& formal) const {
    if (baked_.empty() || exocet != exocet_ || formal != formal_) return true;
    for (const auto& style : wanted_) {
        const auto found = baked_.find(style);
        if (found == baked_.end() || found->second.second != text_px(style.design, scale_, style.floor)) return true;
    }
    return false;
}

void Fonts::rebuild(const std::optional<std::string>& exocet, const std::optional<std::string>& formal) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    baked_.clear();
    exocet_ = exocet;
    formal_ = formal;
    using Bytes = std::pair<const unsigned char*, std::size_t>;
    const Bytes cinzel{font_cinzel, font_cinzel_size}, cormorant{font_cormorant, font_cormorant_size};
    const Bytes bold{font_cormorant_bold, font_cormorant_bold_size};
    const auto bytes = [](const std::string& font) {
        return Bytes{reinterpret_cast<const unsigned char*>(font.data()), font.size()};
    };
    const auto add = [&](Face face, float pixels) {
        switch (face) {
        case Face::Display: return exocet_ ? add_family({bytes(*exocet_), cinzel}, pixels, false) : add_family({cinzel}, pixels, false);
        case Face::Text: return formal_ ? add_family({bytes(*formal_), cormorant}, pixels, true) : add_family({cormorant}, pixels, true);
        case Face::Strong: break;
        }
        return add_family({bold}, pixels, false);
    };
    // The body first: the toolkit's default font. Styles that land on the same pixel size share one font.
    std::map<std::pair<Face, float>, ImFont*> by_pixels;
    const auto bake = [&](const Style& style) {
        const float px = text_px(style.design, scale_, style.floor);
        auto& font = by_pixels[{style.face, px}];
        if (!font) font = add(style.face, px);
        baked_[style] = {font, px};
    };
    const Style body{Face::Text, 17, 0};
    bake(body);
    for (const auto& style : wanted_) bake(style);
    io.FontDefault = baked_[body].first;
}

}  // namespace larkspire::ui
