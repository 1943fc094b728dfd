#include "app/ui/theme.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fmt/format.h>

namespace larkspire::ui {

namespace {

ImVec4 colour(ImU32 c, float alpha = -1) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
    if (alpha >= 0) v.w = alpha;
    return v;
}

// A border of the given width drawn inside R.
void inner_border(ImDrawList* draw, const Rect& r, float width, ImU32 colour) {
    const float half = width / 2;
    draw->AddRect(at(r.left + half, r.top + half), at(r.right - half, r.bottom - half), colour, 0, 0, width);
}

}  // namespace

void apply_style(float s) {
    ImGuiStyle& style = ImGui::GetStyle();
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);  // the same look whatever the system's theme
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = colour(PARCHMENT);
    c[ImGuiCol_TextDisabled] = colour(rgb(107, 96, 76));
    c[ImGuiCol_WindowBg] = colour(INK);
    c[ImGuiCol_ChildBg] = colour(INK, 240 / 255.0f);
    c[ImGuiCol_PopupBg] = colour(rgb(7, 6, 5));
    c[ImGuiCol_Border] = colour(BRONZE);
    c[ImGuiCol_FrameBg] = colour(rgb(7, 6, 5));
    c[ImGuiCol_FrameBgHovered] = colour(rgb(33, 27, 20));
    c[ImGuiCol_FrameBgActive] = colour(rgb(42, 34, 24));
    c[ImGuiCol_Button] = colour(rgb(22, 19, 15));
    c[ImGuiCol_ButtonHovered] = colour(rgb(33, 27, 20));
    c[ImGuiCol_ButtonActive] = colour(rgb(42, 34, 24));
    c[ImGuiCol_CheckMark] = colour(ACCENT);
    c[ImGuiCol_SliderGrab] = colour(BRONZE);
    c[ImGuiCol_SliderGrabActive] = colour(ACCENT);
    c[ImGuiCol_TextSelectedBg] = colour(ACCENT, 90 / 255.0f);
    // Scroll bars: a dark track with a handle in the controls' border colours, which a player can find on the
    // dark panels (the widget fills alone are too close to them to be seen).
    c[ImGuiCol_ScrollbarBg] = colour(rgb(22, 19, 15));
    c[ImGuiCol_ScrollbarGrab] = colour(rgb(75, 63, 42));
    c[ImGuiCol_ScrollbarGrabHovered] = colour(BRONZE);
    c[ImGuiCol_ScrollbarGrabActive] = colour(ACCENT);
    c[ImGuiCol_Separator] = colour(rgb(42, 36, 27));
    c[ImGuiCol_TitleBg] = colour(rgb(22, 19, 15));
    c[ImGuiCol_TitleBgActive] = colour(rgb(33, 27, 20));
    c[ImGuiCol_TitleBgCollapsed] = colour(rgb(22, 19, 15));
    c[ImGuiCol_ModalWindowDimBg] = colour(INK, 0.55f);
    c[ImGuiCol_NavHighlight] = colour(ACCENT);
    c[ImGuiCol_Header] = colour(ACCENT, 90 / 255.0f);
    c[ImGuiCol_HeaderHovered] = colour(rgb(33, 27, 20));
    c[ImGuiCol_HeaderActive] = colour(rgb(42, 34, 24));
    style.WindowRounding = style.ChildRounding = style.FrameRounding = style.PopupRounding = 0;
    style.ScrollbarRounding = style.GrabRounding = style.TabRounding = 0;
    style.WindowBorderSize = 1;
    style.FrameBorderSize = 1;
    style.ItemSpacing = ImVec2(10, 8);
    style.FramePadding = ImVec2(14, 6);
    style.ScrollbarSize = 10;
    style.GrabMinSize = 12;
    style.ScaleAllSizes(s);  // the toolkit's controls keep pace with the art and the text
    style.ScrollbarSize = std::max(style.ScrollbarSize, 8.0f);
}

void draw_nine_slice(ImDrawList* draw, const ArtSet& art, std::string_view id, const NineSlice& slice, const Rect& r,
                     float s) {
    const ArtTexture* picture = art.find(id);
    if (!picture) {
        const auto border = [&](float width, ImU32 colour) { inner_border(draw, r, std::max(1.0f, width * s), colour); };
        if (id == "panel") {
            draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), INK);
            border(11, rgb(58, 49, 34));
        } else if (id == "button") {
            draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), rgb(109, 102, 92));
            border(4, rgb(90, 81, 70));
        } else if (id == "titlebar") {
            draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), rgb(42, 38, 32));
        } else if (id == "still-frame") {
            border(13, rgb(43, 36, 26));
        } else {
            draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), rgb(11, 10, 8));
            border(1, BRONZE);
        }
        return;
    }
    for (const Quad& quad : nine_slice_quads(slice, picture->width, picture->height, r, s))
        draw->AddImage(picture->texture, at(quad.place.left, quad.place.top), at(quad.place.right, quad.place.bottom),
                       at(quad.texture.left, quad.texture.top), at(quad.texture.right, quad.texture.bottom));
}

void draw_rails(ImDrawList* draw, const ArtSet& art, const Rect& r, float s, bool upright) {
    const float band = 66 * s;
    const Rect area{r.left, r.top, r.right, r.top + band};
    const ArtTexture* left = art.find("rail-l");
    const ArtTexture* centre = art.find("rail-c");
    const ArtTexture* right = art.find("rail-r");
    const ArtTexture* middle = art.find("rail-m");
    if (!left || !centre || !right || !middle) {
        draw->AddRectFilled(at(area.left, area.top), at(area.right, area.bottom), rgb(11, 10, 8));
        const float y = upright ? area.top + 2 * s : area.bottom - 2 * s;
        draw->AddLine(at(area.left, y), at(area.right, y), BRONZE, 1);
        return;
    }
    draw->AddRectFilled(at(area.left, area.top), at(area.right, area.bottom), INK);
    draw->PushClipRect(at(area.left, area.top), at(area.right, area.bottom), true);
    // Every piece hangs from the band's top; mirrored, it stands on the band's bottom instead.
    const auto piece = [&](const ArtTexture& picture, float x, float width_used) {
        const float w = picture.width * s, h = picture.height * s;
        const float used = width_used < 0 ? w : width_used;
        const float u = w > 0 ? used / w : 1;
        const float top = upright ? area.top : area.bottom - h;
        draw->AddImage(picture.texture, at(x, top), at(x + used, top + h), at(0, upright ? 0 : 1), at(u, upright ? 1 : 0));
    };
    const float tile = middle->width * s;
    if (tile > 0)
        for (float x = area.left; x < area.right; x += tile) piece(*middle, x, std::min(tile, area.right - x));
    piece(*centre, (area.left + area.right - centre->width * s) / 2, -1);
    piece(*right, area.right - right->width * s, -1);
    piece(*left, area.left, -1);
    draw->PopClipRect();
}

void draw_button(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, const Rect& r, const std::string& label,
                 float size, ButtonState state) {
    draw_nine_slice(draw, art, "button", BUTTON_SLICE, r, 1);
    ImU32 colour = rgb(10, 8, 6);
    // A disabled button's face, and a tab not chosen, are shaded, so their labels stand out from them.
    const bool unselected = state == ButtonState::Unselected || state == ButtonState::UnselectedHovered;
    if (state == ButtonState::Disabled) {
        draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), rgb(0, 0, 0, DISABLED_SHADE));
        colour = rgb(DISABLED_LABEL);
    } else if (unselected) {
        draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom),
                            rgb(0, 0, 0, state == ButtonState::UnselectedHovered ? UNSELECTED_HOVER_SHADE : SELECTED_SHADE));
        colour = rgb(UNSELECTED_LABEL);
    } else if (state == ButtonState::Selected) {
        const float line = std::max(2.0f, std::round((r.bottom - r.top) / 14));
        draw->AddRect(at(r.left + line / 2, r.top + line / 2), at(r.right - line / 2, r.bottom - line / 2), ACCENT, 0, 0,
                      line);
    } else if (state == ButtonState::Hovered) {
        draw->AddRectFilled(at(r.left + 2, r.top + 2), at(r.right - 2, r.bottom - 2), rgb(255, 235, 206, 26));
    }
    const Type type = fonts.type(Face::Display, size);
    if (!type.font) return;
    const ImVec2 extent = type.font->CalcTextSizeA(type.px, FLT_MAX, 0, label.c_str());
    const ImVec2 place = at(std::round((r.left + r.right) / 2 - extent.x / 2 + 0.07f * type.px),
                            std::round((r.top + r.bottom) / 2 - extent.y / 2));
    draw->PushClipRect(at(r.left, r.top), at(r.right, r.bottom), true);
    const auto text = [&](float dx, float dy, ImU32 c) {
        draw->AddText(type.font, type.px, at(place.x + dx, place.y + dy), c, label.c_str());
    };
    if (state == ButtonState::Disabled || unselected) {
        text(0, 0, colour);
    } else {
        text(0, 1, rgb(255, 255, 255, 90));
        text(0, 0, colour);
    }
    draw->PopClipRect();
}

float button_width(const Fonts& fonts, const std::string& label, float size, float least, float s) {
    return std::max(least, std::ceil(fonts.measure(Face::Display, size, label).x + 2 * std::max(8.0f, 14 * s)));
}

void draw_progress(ImDrawList* draw, const Rect& r, std::optional<float> fraction) {
    draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), rgb(7, 6, 5));
    if (fraction) {
        const float f = std::clamp(*fraction, 0.0f, 1.0f);
        draw->AddRectFilled(at(r.left, r.top), at(r.left + r.width() * f, r.bottom), ACCENT);
    } else {
        // No share to show: a block that sweeps across, so the bar still says the job is alive.
        const float t = static_cast<float>(std::fmod(ImGui::GetTime() / 1.6, 1.0));
        const float w = r.width() * 0.25f, x = r.left + (r.width() + w) * t - w;
        draw->AddRectFilled(at(std::max(r.left, x), r.top), at(std::min(r.right, x + w), r.bottom), ACCENT);
    }
    draw->AddRect(at(r.left, r.top), at(r.right, r.bottom), rgb(75, 63, 42));
}

std::string ellipsized(const Fonts& fonts, Face face, float size, const std::string& text, float width) {
    if (fonts.measure(face, size, text).x <= width) return text;
    std::string cut = text;
    while (!cut.empty()) {
        // Drop one whole character (a UTF-8 lead byte and its continuation bytes) at a time.
        std::size_t end = cut.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
        cut.erase(end);
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        if (fonts.measure(face, size, cut + "…").x <= width) return cut + "…";
    }
    return "…";
}

void draw_plate(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, const Rect& r, const std::string& label, float s) {
    draw_nine_slice(draw, art, "titlebar", TITLEBAR_SLICE, r, s);
    const std::string shown = ellipsized(fonts, Face::Display, 14, label, r.width() - 8);
    const ImVec2 extent = fonts.measure(Face::Display, 14, shown);
    const ImVec2 place = at(std::round((r.left + r.right - extent.x) / 2), std::round((r.top + r.bottom - extent.y) / 2));
    fonts.draw(draw, Face::Display, 14, at(place.x, place.y + 1), INK, shown);
    fonts.draw(draw, Face::Display, 14, place, rgb(221, 212, 189), shown);
}

void draw_tick(ImDrawList* draw, const Rect& q, bool ticked, bool hovered) {
    draw->AddRectFilled(at(q.left, q.top), at(q.right, q.bottom), INK);
    inner_border(draw, q, 1, hovered ? PALE_GOLD : BRONZE);
    if (ticked) draw->AddCircleFilled(at((q.left + q.right) / 2, (q.top + q.bottom) / 2), 0.22f * q.width(), ACCENT);
}

bool draw_link(ImDrawList* draw, const Fonts& fonts, Face face, float size, ImVec2 position, const std::string& text) {
    const ImVec2 extent = fonts.measure(face, size, text);
    const Rect area{position.x, position.y, position.x + extent.x, position.y + extent.y + 2};
    const bool hovered = pointer_in(area);
    fonts.draw(draw, face, size, position, hovered ? rgb(255, 246, 207) : PALE_GOLD, text);
    const float y = position.y + extent.y + 1;
    draw->AddLine(at(position.x, y), at(position.x + extent.x, y), rgb(233, 223, 166, hovered ? 200 : 115), 1);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return clicked_in(area);
}

float choice_card_height(const Fonts& fonts, float width, const std::string& title, const std::string& description, float s) {
    const float pad = 16 * s;
    const float title_height = fonts.measure(Face::Strong, 17, title, width - 2 * pad - 24 * s).y;
    return pad + title_height + 6 * s + fonts.measure(Face::Text, 14, description, width - 2 * pad).y + pad;
}

bool draw_choice_card(ImDrawList* draw, const Fonts& fonts, const Rect& r, const std::string& title,
                      const std::string& description, bool chosen, bool enabled, float s) {
    const bool hovered = pointer_in(r);
    const ImU32 fill = chosen ? rgb(243, 166, 64, 20) : (enabled && hovered) ? rgb(199, 179, 119, 18) : rgb(7, 6, 5);
    draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), fill);
    if (chosen) inner_border(draw, r, 1.5f, ACCENT);
    else inner_border(draw, r, 1, hovered ? BRONZE : rgb(75, 63, 42));
    const ImU32 title_colour = chosen ? ACCENT : enabled ? BRIGHT : rgb(107, 96, 76);
    // A long title (a folder's path) wraps short of the check mark, and nothing leaves the card.
    const float pad = 16 * s, title_width = r.width() - 2 * pad - 24 * s;
    draw->PushClipRect(at(r.left, r.top), at(r.right, r.bottom), true);
    const float title_height = fonts.draw(draw, Face::Strong, 17, at(r.left + pad, r.top + pad), title_colour, title, title_width);
    fonts.draw(draw, Face::Text, 14, at(r.left + pad, r.top + pad + title_height + 6 * s), MUTED, description, r.width() - 2 * pad);
    if (chosen) {
        const ImVec2 check[3] = {at(r.right - 27.12f * s, r.top + 24.32f * s), at(r.right - 23.6f * s, r.top + 27.84f * s),
                                 at(r.right - 16.56f * s, r.top + 20.48f * s)};
        draw->AddPolyline(check, 3, AMBER, 0, std::max(1.0f, 1.8f * s));
    }
    draw->PopClipRect();
    if (enabled && hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return enabled && clicked_in(r);
}

void draw_logo_glow(ImDrawList* draw, ImVec2 centre, float radius_x, float radius_y) {
    constexpr int segments = 48;
    const ImU32 full = rgb(196, 72, 18, 92), clear = rgb(196, 72, 18, 0);
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // The inner ellipse at full strength, then a ring fading from 0.55 of the radii to the rim.
    draw->PrimReserve(segments * 9, segments * 2 + 1);
    const auto base = static_cast<ImDrawIdx>(draw->_VtxCurrentIdx);
    draw->PrimWriteVtx(centre, uv, full);
    for (int i = 0; i < segments; ++i) {
        const float angle = 2 * 3.14159265f * static_cast<float>(i) / segments;
        const float cx = std::cos(angle), cy = std::sin(angle);
        draw->PrimWriteVtx(at(centre.x + 0.55f * radius_x * cx, centre.y + 0.55f * radius_y * cy), uv, full);
        draw->PrimWriteVtx(at(centre.x + radius_x * cx, centre.y + radius_y * cy), uv, clear);
    }
    for (int i = 0; i < segments; ++i) {
        const auto inner = static_cast<ImDrawIdx>(base + 1 + 2 * i), outer = static_cast<ImDrawIdx>(inner + 1);
        const auto next_inner = static_cast<ImDrawIdx>(base + 1 + 2 * ((i + 1) % segments));
        const auto next_outer = static_cast<ImDrawIdx>(next_inner + 1);
        draw->PrimWriteIdx(base), draw->PrimWriteIdx(inner), draw->PrimWriteIdx(next_inner);
        draw->PrimWriteIdx(inner), draw->PrimWriteIdx(outer), draw->PrimWriteIdx(next_outer);
        draw->PrimWriteIdx(inner), draw->PrimWriteIdx(next_outer), draw->PrimWriteIdx(next_inner);
    }
}

int draw_navigation(ImDrawList* draw, const Fonts& fonts, float centre_x, float top, float s,
                    const std::vector<std::string>& items, int current) {
    const Type type = fonts.type(Face::Display, 14, 12.5f);  // never below 12.5, whatever the scale
    const float room = 11 * s, size = type.px;
    float total = 0;
    std::vector<float> widths;
    for (const auto& item : items) {
        widths.push_back(type.font ? type.font->CalcTextSizeA(size, FLT_MAX, 0, item.c_str()).x : 0);
        total += widths.back() + 2 * room;
    }
    note_panel("nav", {centre_x - total / 2, top, centre_x + total / 2, top + size + 2 * s + 1});
    int clicked = -1;
    float x = centre_x - total / 2;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) draw->AddLine(at(x, top), at(x, top + size), BRONZE, 1);
        const float left = x + room, right = left + widths[i];
        const Rect item{left, top, right, top + size + 2 * s};
        const bool hovered = pointer_in(item);
        const bool shown = static_cast<int>(i) == current;
        const ImU32 colour = shown ? rgb(168, 168, 168) : hovered ? rgb(255, 246, 207) : PALE_GOLD;
        if (type.font) draw->AddText(type.font, size, at(left, top), colour, items[i].c_str());
        if (!shown) {
            const float y = top + size + 2 * s;
            draw->AddLine(at(left, y), at(right, y), rgb(233, 223, 166, hovered ? 204 : 115), 1);
            if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            note_control(fmt::format("nav-{}", items[i]), item);
            if (clicked_in(item)) clicked = static_cast<int>(i);
        }
        x = right + room;
    }
    return clicked;
}

Rect design_area(const Rect& w, float s, float height) {
    const float cx = (w.left + w.right) / 2, h = std::max(height, 720 * s);
    const float top = w.height() > h ? w.top + std::floor((w.height() - h) / 2) : w.top;
    return {cx - 640 * s, top, cx + 640 * s, top + h};
}

SubPage draw_sub_page(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, const Rect& w, float s,
                      const std::string& title, const std::string& heading, const std::string& subtitle,
                      const SubPageNote& note, const std::string& link) {
    SubPage page;  // the caller has filled W with ink and drawn the title bar
    // The page keeps the design's shape in any window: a taller or wider one centres it.
    const Rect d = design_area(w, s, 720 * s);
    // Without a title there is no page to go home from (the launcher that does not know its realm).
    if (!title.empty())
        page.home_clicked = draw_navigation(draw, fonts, (w.left + w.right) / 2, d.top + 72 * s, s, {"HOME", title}, 1) == 0;

    const Type strip_type = fonts.type(Face::Text, 14);
    const float width = std::min(1080 * s, w.width() - 2 * std::max(16.0f, 48 * s));
    const Rect panel{std::round((w.left + w.right - width) / 2), std::max(d.top + 98 * s, d.top + 84),
                     std::round((w.left + w.right + width) / 2), d.bottom - std::max(46 * s, 12 * s + strip_type.px + 8)};
    page.panel = panel;
    note_panel("page", panel);
    draw_nine_slice(draw, art, "panel", PANEL_SLICE, panel, s);
    const Rect plate{panel.left + 19 * s, panel.top + 17 * s, panel.right - 19 * s, panel.top + 49 * s};
    draw_plate(draw, art, fonts, plate, heading, s);
    float body_top = plate.bottom + 12 * s;
    if (!subtitle.empty()) {
        const std::string shown = ellipsized(fonts, Face::Text, 15, subtitle, panel.width() - 52 * s);
        const ImVec2 extent = fonts.measure(Face::Text, 15, shown);
        fonts.draw(draw, Face::Text, 15, at(std::round((panel.left + panel.right - extent.x) / 2), plate.bottom + 10 * s), MUTED, shown);
        body_top = plate.bottom + 10 * s + extent.y + 6 * s;
    }
    page.body = {panel.left + 26 * s, body_top, panel.right - 26 * s, panel.bottom - 70 * s};
    draw->AddLine(at(panel.left + 26 * s, panel.bottom - 64 * s), at(panel.right - 26 * s, panel.bottom - 64 * s), rgb(42, 36, 27), 1);
    page.footer = {panel.left + 26 * s, panel.bottom - 64 * s, panel.right - 26 * s, panel.bottom - 12 * s};

    // The strip under the panel: the note at its left, the link (when there is one) at its right.
    note_value("strip", note.text);
    const float strip = panel.bottom + 12 * s;
    note_panel("strip", {panel.left, strip, panel.right, strip + strip_type.px + 8});
    float note_right = panel.right;
    if (!link.empty()) {
        const ImVec2 extent = fonts.measure(Face::Text, 15, link);
        note_right = panel.right - extent.x - 16 * s;
        page.link_clicked = draw_link(draw, fonts, Face::Text, 15, at(panel.right - extent.x, strip), link);
        note_control("strip-link", {panel.right - extent.x, strip, panel.right, strip + extent.y + 2});
    }
    draw->PushClipRect(at(panel.left + 4 * s, strip), at(note_right, strip + strip_type.px + 8), true);
    fonts.draw(draw, Face::Text, 14, at(panel.left + 4 * s, strip), note.colour, note.text);
    draw->PopClipRect();
    note_panel("page", panel);
    return page;
}

TitleBarActions draw_title_bar(ImDrawList* draw, const ArtSet& art, const Rect& w, float s) {
    TitleBarActions actions;
    const float band = 66 * s;
    draw_rails(draw, art, w, s, true);

    const float bw = std::max(30.0f, 40 * s), bh = std::max(24.0f, 30 * s), k = std::max(4.0f, 5 * s);
    const Rect close{w.right - bw, w.top, w.right, w.top + bh};
    const Rect minimise{w.right - 2 * bw, w.top, w.right - bw, w.top + bh};
    draw->AddRectFilled(at(minimise.left, minimise.top), at(close.right, close.bottom), rgb(0, 0, 0, 183));

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const auto inside = [&](const Rect& r) {
        return mouse.x >= r.left && mouse.x < r.right && mouse.y >= r.top && mouse.y < r.bottom;
    };
    const bool over_close = inside(close), over_minimise = inside(minimise);
    note_panel("titlebar", {w.left, w.top, w.right, w.top + band});
    note_control("close", close);
    note_control("minimise", minimise);
    if (over_close) draw->AddRectFilled(at(close.left, close.top), at(close.right, close.bottom), rgb(150, 30, 18, 242));
    if (over_minimise)
        draw->AddRectFilled(at(minimise.left, minimise.top), at(minimise.right, minimise.bottom), rgb(233, 223, 166, 31));
    const float cx = (close.left + close.right) / 2, cy = (close.top + close.bottom) / 2;
    draw->AddLine(at(cx - k, cy - k), at(cx + k, cy + k), PARCHMENT, 1.2f);
    draw->AddLine(at(cx - k, cy + k), at(cx + k, cy - k), PARCHMENT, 1.2f);
    const float mx = (minimise.left + minimise.right) / 2, my = (minimise.top + minimise.bottom) / 2;
    draw->AddLine(at(mx - k, my), at(mx + k, my), PARCHMENT, 1.2f);

    const bool in_band = mouse.y >= w.top && mouse.y < w.top + band && mouse.x >= w.left && mouse.x < w.right;
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        actions.close = over_close;
        actions.minimise = over_minimise;
    }
    if (in_band && !over_close && !over_minimise && !ImGui::GetIO().WantCaptureMouse) {
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) actions.toggle_maximise = true;
        else if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) actions.drag_started = true;
    }
    return actions;
}

}  // namespace larkspire::ui
