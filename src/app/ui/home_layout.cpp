#include "app/ui/home_layout.h"

#include <algorithm>
#include <cmath>

#include "app/ui/theme.h"
#include "app/ui/widgets.h"

namespace larkspire::ui {

namespace {
constexpr float BAR_BAND = 66;  // the title bar's band and the footer's, in design pixels
}

Rect home_view(const Rect& w, float s) { return {w.left, w.top + BAR_BAND * s, w.right, w.bottom - BAR_BAND * s}; }

HomeLayout lay_out_home(const Fonts& fonts, const HomeText& text, const Rect& w, float s, float top, bool scrolls) {
    HomeLayout l;
    // Measured first: the realm panel and the hero grow where their texts need more room than the design gives
    // (small windows keep text at a legible size), and the page scrolls when it then does not fit.
    l.inner_width = (384 - 52) * s;
    const float tab_height = button_height(fonts, 13, 28, s);
    const float status_height = fonts.measure(Face::Strong, 17, text.status, l.inner_width).y;
    const float hint_height = text.hint.empty() ? 0 : fonts.measure(Face::Text, 14, text.hint, l.inner_width).y;
    float realm_height = std::max(96 * s, 58 * s + tab_height + 10 * s) + status_height;
    if (!text.hint.empty()) realm_height += 2 * s + hint_height;
    const float play_height = button_height(fonts, 20, 48, s);
    const float row_height = button_height(fonts, 12, 30, s);
    const float check_width = button_width(fonts, text.check_label, 12, 170 * s, s);
    const float gear_width = std::max(40 * s, row_height);
    const ImVec2 windowed_size = tick_box_size(fonts, "Windowed", s);
    const bool tick_below = check_width + 14 * s + windowed_size.x + 8 * s > l.inner_width - gear_width;
    realm_height = std::max(realm_height + 8 * s, 168 * s) + play_height;
    realm_height = std::max(realm_height + 12 * s, 228 * s) + row_height;
    if (tick_below) realm_height += 8 * s + windowed_size.y;
    realm_height += 24 * s;

    l.text_width = 560 * s;
    float hero_height = 70 * s;
    float headline_height = 0;
    if (text.patch) {
        headline_height = fonts.measure(Face::Display, 28, text.patch->headline, l.text_width).y;
        hero_height += headline_height + 8 * s + fonts.measure(Face::Text, 17, text.patch->summary, l.text_width).y;
    }
    const float hero_button_height = button_height(fonts, 14, 34, s);
    hero_height += 12 * s + hero_button_height + 28 * s;
    const float band_height = std::max({286 * s, realm_height, hero_height});
    const float lower_height = 174 * s;
    // From the design's top: the title bar's band, the logo and navigation, the band, the cards, the footer's band.
    l.page_height = 170 * s + band_height + 14 * s + lower_height + 10 * s + 66 * s;
    // A page a little too tall for the window takes the difference from its gaps (up to 8, 6 and 4 of the design's
    // pixels above the band, under it and above the footer) rather than scroll by a few pixels.
    const float gaps = 18 * s, over = l.page_height - w.height();
    const float squeeze = over > 0 && over <= gaps ? over : 0;
    l.page_height -= squeeze;
    const float top_give = squeeze * 8 / 18, middle_give = squeeze * 6 / 18;

    l.view = home_view(w, s);
    l.footer = {w.left, w.bottom - BAR_BAND * s, w.right, w.bottom};
    const Rect d = scrolls || l.page_height > w.height() ? Rect{w.left, top - BAR_BAND * s, w.right, 0}
                                                         : design_area(w, s, l.page_height);
    l.cx = std::round((w.left + w.right) / 2);
    const auto y = [&](float design) { return d.top + design * s; };
    l.logo_y = y(98);
    l.navigation_y = y(138);

    // The hero, its texts and its buttons.
    const float band_left = l.cx - 600 * s, band_top = y(170) - top_give;
    l.hero = {band_left, band_top, band_left + 792 * s, band_top + band_height};
    l.hero_text_top = l.hero.top + 70 * s;
    l.summary_top = l.hero_text_top + (text.patch ? headline_height + 8 * s : 0);
    {
        float bx = l.hero.left + 28 * s;
        const float by = l.hero.bottom - 28 * s - hero_button_height;
        if (text.patch && !text.patch->url.empty()) {
            l.patch_notes = {bx, by, bx + button_width(fonts, "PATCH NOTES", 14, 150 * s, s), by + hero_button_height};
            bx = l.patch_notes.right + 12 * s;
        }
        l.compendium = {bx, by, bx + button_width(fonts, "COMPENDIUM", 14, 150 * s, s), by + hero_button_height};
    }

    // The realm panel: the plate, the tabs, the status, Play, and the row of the check, Windowed and the gear.
    l.panel = {band_left + 816 * s, band_top, band_left + 1200 * s, band_top + band_height};
    l.plate = {l.panel.left + 19 * s, l.panel.top + 17 * s, l.panel.right - 19 * s, l.panel.top + 49 * s};
    l.inner_left = l.panel.left + 26 * s;
    const float inner_right = l.panel.right - 26 * s;
    {
        const std::size_t tabs = std::min<std::size_t>(text.realms, 3);
        const float gap = 6 * s;
        const float tab_width = tabs == 0 ? 0 : (inner_right - l.inner_left - gap * static_cast<float>(tabs - 1)) / static_cast<float>(tabs);
        for (std::size_t i = 0; i < tabs; ++i) {
            const float left = l.inner_left + static_cast<float>(i) * (tab_width + gap);
            l.tabs.push_back({std::round(left), l.panel.top + 58 * s, std::round(left + tab_width), l.panel.top + 58 * s + tab_height});
        }
    }
    l.status_top = std::max(l.panel.top + 96 * s, l.panel.top + 58 * s + tab_height + 10 * s);
    l.hint_top = l.status_top + status_height + 2 * s;
    const float lines_bottom = text.hint.empty() ? l.status_top + status_height : l.hint_top + hint_height;
    const float play_top = std::max(l.panel.top + 168 * s, lines_bottom + 8 * s);
    l.play = {l.inner_left, play_top, inner_right, play_top + play_height};
    const float row = std::max(l.panel.top + 228 * s, l.play.bottom + 12 * s);
    l.check = {l.inner_left, row, l.inner_left + check_width, row + row_height};
    const ImVec2 tick = tick_below ? at(l.inner_left, l.check.bottom + 8 * s)
                                   : at(l.check.right + 14 * s, std::round(row + (row_height - windowed_size.y) / 2));
    l.windowed = {tick.x, tick.y, tick.x + windowed_size.x, tick.y + windowed_size.y};
    l.gear = {inner_right - gear_width, row, inner_right, row + row_height};

    // The news cards and the notes for this player.
    const float lower_top = band_top + band_height + 14 * s - middle_give, lower_bottom = lower_top + lower_height;
    l.cards_area = {band_left, lower_top, band_left + 792 * s, lower_bottom};
    for (std::size_t i = 0; i < text.cards; ++i) {
        const float card_width = (792 * s - 2 * 12 * s) / 3;
        const float left = std::round(band_left + static_cast<float>(i) * (card_width + 12 * s));
        l.cards.push_back({left, lower_top, std::round(left + card_width), lower_bottom});
    }
    l.notes = {band_left + 816 * s, lower_top, band_left + 1200 * s, lower_bottom};
    l.notes_room = {l.notes.left + 22 * s, l.notes.top + 46 * s, l.notes.right - 14 * s, l.notes.bottom - 12 * s};
    return l;
}

}  // namespace larkspire::ui
