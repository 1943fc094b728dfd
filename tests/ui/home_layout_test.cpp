// The home page's layout at every window size, without a window: the fonts are baked into the toolkit's atlas
// in memory, the layout is worked out as a frame would, and its places are checked as the window tests check the
// drawn page's control list.
#include "app/ui/home_layout.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/ui_map.h"

namespace larkspire::ui {
namespace {

using testing::Control;
using testing::UiMap;

class HomeLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // The layout as the window shows it: a first pass asks for the sizes, the atlas is baked for them, and the
    // frame after is laid out with them.
    HomeLayout lay_out(const HomeText& text, float width, float height) {
        const Rect w{0, 0, width, height};
        const float s = layout_scale(width, height);
        const Rect view = home_view(w, s);
        for (int pass = 0; pass < 3; ++pass) {
            fonts.begin_frame(s);
            const HomeLayout first = lay_out_home(fonts, text, w, s, view.top, false);
            if (!fonts.stale(std::nullopt, std::nullopt)) break;
            fonts.rebuild(std::nullopt, std::nullopt);
            ImGui::GetIO().Fonts->Build();
        }
        fonts.begin_frame(s);
        const HomeLayout fits = lay_out_home(fonts, text, w, s, view.top, false);
        // A page taller than the window scrolls from its top.
        return fits.page_height > height ? lay_out_home(fonts, text, w, s, view.top, true) : fits;
    }

    Fonts fonts;
};

Control control(const Rect& r, const std::string& panel) {
    return {static_cast<int>(std::floor(r.left)), static_cast<int>(std::floor(r.top)), static_cast<int>(std::ceil(r.right)),
            static_cast<int>(std::ceil(r.bottom)), true, panel};
}

// The places as the window's control list would give them, each control in the panel it is drawn in.
UiMap map_of(const HomeLayout& l, const Fonts& fonts) {
    UiMap map;
    map.panels["hero"] = control(l.hero, "");
    map.panels["realm"] = control(l.panel, "");
    map.panels["cards"] = control(l.cards_area, "");
    map.panels["notes"] = control(l.notes, "");
    map.panels["footer"] = control(l.footer, "");
    if (l.patch_notes.width() > 0) map.controls["hero-patch-notes"] = control(l.patch_notes, "hero");
    map.controls["hero-compendium"] = control(l.compendium, "hero");
    for (std::size_t i = 0; i < l.tabs.size(); ++i) map.controls["tab-" + std::to_string(i)] = control(l.tabs[i], "realm");
    map.controls["play"] = control(l.play, "realm");
    map.controls["check-for-updates"] = control(l.check, "realm");
    map.controls["windowed"] = control(l.windowed, "realm");
    map.controls["options"] = control(l.gear, "realm");
    for (std::size_t i = 0; i < l.cards.size(); ++i) map.controls["card-" + std::to_string(i)] = control(l.cards[i], "cards");
    map.values["smallest-text"] = std::to_string(static_cast<int>(fonts.smallest()));
    return map;
}

const std::vector<std::pair<int, int>> SIZES{{720, 405},   {736, 414},  {1280, 720},  {1920, 1080}, {2560, 1440},
                                             {3840, 2160}, {1280, 1024}, {2560, 800}, {1080, 1920}, {960, 540}};

TEST_F(HomeLayoutTest, EveryPageFitsEveryWindowSize) {
    const PatchNote patch{"1.2", "https://winter.example/patch-1-2", "The Frozen Throne opens its gates",
                          "New uniques, a rebalanced Nightmare and the long-asked-for stash tabs, all in one patch."};
    const PatchNote long_patch{"1.2", "", std::string(6, 'W') + " The Frozen Throne Opens Its Gates At Last, For Everyone " + std::string(6, 'W'),
                               std::string(12, 'x') + " Every word of a long summary wraps inside the hero and the hero grows for it, never "
                               "running under the realm panel or the cards below it."};
    struct Case {
        std::string name;
        HomeText text;
        bool fits;  // from 736 pixels wide, the page fits its window without scrolling
    };
    const std::vector<Case> cases{
        {"the demo realm", {"Up to date", "", "Check for updates", &patch, 2, 3}, true},
        {"no patch, no cards", {"Not installed on this computer", "", "Check for updates", nullptr, 1, 0}, true},
        {"long texts everywhere",
         {"The realm's site did not answer. The game can still be played with the files it has.",
          "Your last check found 412 files that changed since the realm's list was signed; INSTALL comes back once it answers.",
          "Update (1.23 GB)", &long_patch, 5, 3},
         false},
    };
    std::map<std::string, double> card_shape;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [width, height] : SIZES) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            const HomeLayout l = lay_out(c.text, static_cast<float>(width), static_cast<float>(height));
            const float s = layout_scale(static_cast<float>(width), static_cast<float>(height));
            const bool scrolls = l.page_height > static_cast<float>(height);
            if (c.fits && width >= 736) {
                EXPECT_FALSE(scrolls) << "a page a few pixels too tall takes them from its gaps: " << l.page_height;
            }
            // The page as a whole: everything inside it, nothing over anything else.
            const int page_height = scrolls ? static_cast<int>(std::ceil(l.view.top + l.page_height - 66 * s)) : height;
            UiMap map = map_of(l, fonts);
            if (scrolls) map.panels.erase("footer");  // it stands over what scrolls under it, by design
            for (const auto& fault : testing::layout_faults(map, width, page_height)) ADD_FAILURE() << fault;
            // Play stays above the footer in a page that fits.
            if (!scrolls) {
                EXPECT_LE(l.play.bottom, l.footer.top);
            }
            if (!l.cards.empty() && c.fits)
                card_shape[c.name + " " + std::to_string(width) + "x" + std::to_string(height)] =
                    l.cards[0].height() / l.cards[0].width();
        }
    }
    // Taller or wider than 16:9, the cards keep the design's shape.
    ASSERT_TRUE(card_shape.contains("the demo realm 1280x720"));
    for (const auto& [name, shape] : card_shape) EXPECT_NEAR(shape, card_shape.at("the demo realm 1280x720"), 0.03) << name;
}

TEST_F(HomeLayoutTest, LongerTextsMoveWhatIsBelowThemOnce) {
    // The status grows by a line: Play and the row under it move down by the same amount, and nothing above does.
    const HomeText short_text{"Up to date", "", "Check for updates", nullptr, 2, 3};
    HomeText longer = short_text;
    longer.hint = "The realm's site did not answer; the launcher asks again in a minute, and INSTALL comes back then.";
    const HomeLayout a = lay_out(short_text, 1280, 720), b = lay_out(longer, 1280, 720);
    EXPECT_EQ(a.status_top, b.status_top);
    EXPECT_GT(b.hint_top, a.status_top);
    EXPECT_GT(b.play.top, b.hint_top);
    EXPECT_GE(b.play.top, a.play.top);
    EXPECT_GE(b.check.top, b.play.bottom);
    EXPECT_EQ(a.tabs.size(), 2u);
    EXPECT_EQ(lay_out({"Up to date", "", "Check for updates", nullptr, 7, 0}, 1280, 720).tabs.size(), 3u)
        << "beyond three realms, the third tab is \"Other realms\"";
}

}  // namespace
}  // namespace larkspire::ui
