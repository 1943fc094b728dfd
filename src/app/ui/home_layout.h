// The home page's layout, worked out once from its texts and the window's size: the drawing reads every place
// from it, so the page can be checked at any size without drawing it.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <string>
#include <vector>

#include "app/ui/fonts.h"
#include "core/home.h"
#include "core/theme.h"

namespace larkspire::ui {

// What the page's places depend on besides the window.
struct HomeText {
    std::string status, hint;   // the realm panel's status line and the hint under it
    std::string check_label;    // "Check for updates", or the waiting update's size
    const PatchNote* patch = nullptr;
    std::size_t realms = 1;     // the realm tabs: up to three, the third "Other realms" beyond that
    std::size_t cards = 0;      // the news cards
};

struct HomeLayout {
    float cx = 0;                         // the page's middle
    float logo_y = 0, navigation_y = 0;   // the logo's middle and the navigation row's
    Rect view;                            // between the title bar and the footer: the part that scrolls
    Rect footer;
    float page_height = 0;                // from the design's top to the footer's bottom, squeezed when it was close
    Rect hero;
    float hero_text_top = 0;              // the patch's headline, and its summary below it
    float summary_top = 0;
    float text_width = 0;                 // the hero's texts wrap at this
    Rect patch_notes, compendium;         // the hero's buttons (patch_notes empty when the patch has no link)
    Rect panel, plate;                    // the realm panel and its plate
    std::vector<Rect> tabs;
    float inner_left = 0, inner_width = 0;
    float status_top = 0, hint_top = 0;
    Rect play, check, gear;
    Rect windowed;                        // the Windowed tick box with its label
    Rect cards_area;
    std::vector<Rect> cards;
    Rect notes, notes_room;               // the "For you" panel, and the room its notes scroll in
};

// `top` is where the scrolled part's content begins this frame (the view's top less the scroll), and `scrolls`
// whether it scrolls: a page that scrolls starts at the top; one that fits keeps the design's shape, centred.
HomeLayout lay_out_home(const Fonts& fonts, const HomeText& text, const Rect& w, float s, float top, bool scrolls);

// The part that scrolls, before the layout: it depends on the window alone.
Rect home_view(const Rect& w, float s);

}  // namespace larkspire::ui
