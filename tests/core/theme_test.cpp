#include "core/theme.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

TEST(Stone, IsTheSameOnEveryStart) {
    const auto grid = stone_grid(0x9E37A9EA, 8);
    ASSERT_EQ(grid.size(), 64u);
    EXPECT_FLOAT_EQ(grid[0], 0.455f);
    EXPECT_FLOAT_EQ(grid[1], 0.175f);
    EXPECT_FLOAT_EQ(grid[2], 0.224f);
    const auto pixels = make_stone_pixels();
    ASSERT_EQ(pixels.size(), 256u * 256u * 4u);
    EXPECT_EQ(pixels, make_stone_pixels());
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i + 3], 255);
        ASSERT_GE(pixels[i], pixels[i + 1]);  // warm: red over green over blue
        ASSERT_GE(pixels[i + 1], pixels[i + 2]);
    }
}

TEST(NineSlice, ScalesMarginsThatDoNotFitAndSkipsEmptyCells) {
    const NineSlice panel{{80, 80, 80, 80}, {40, 40, 40, 40}, true, false};
    const auto quads = nine_slice_quads(panel, 256, 256, {0, 0, 60, 200}, 1);
    ASSERT_EQ(quads.size(), 6u) << "the middle column has no width";
    EXPECT_EQ(quads[0], (Quad{{0, 0, 30, 30}, {0, 0, 80.0f / 256, 80.0f / 256}}));
    EXPECT_EQ(quads[1].place, (Rect{30, 0, 60, 30}));

    const NineSlice frame{{13, 13, 13, 13}, {13, 13, 13, 13}, false, false};
    EXPECT_EQ(nine_slice_quads(frame, 64, 64, {0, 0, 100, 100}, 1).size(), 8u) << "no middle";
    EXPECT_TRUE(nine_slice_quads(frame, 0, 64, {0, 0, 100, 100}, 1).empty());
}

TEST(NineSlice, TilesTheMiddleOfATitleBar) {
    const NineSlice titlebar{{0, 44, 0, 44}, {0, 44, 0, 44}, true, true};
    const auto quads = nine_slice_quads(titlebar, 200, 32, {0, 0, 300, 32}, 1);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[1].place, (Rect{44, 0, 150, 32}));
    EXPECT_EQ(quads[2].place, (Rect{150, 0, 256, 32}));
    EXPECT_EQ(quads[1].texture, (Rect{0.22f, 0, 0.78f, 1}));
}

TEST(CoverCrop, KeepsThePartAroundTheFocus) {
    const Rect tall = cover_crop(1600, 900, 792, 286, 0.62f, 0.40f);
    EXPECT_NEAR(tall.top, 0.079f, 0.001f);
    EXPECT_NEAR(tall.bottom, 0.721f, 0.001f);
    EXPECT_EQ(tall.left, 0);
    const Rect square = cover_crop(1600, 900, 384, 384, 0.5f, 0.5f);
    EXPECT_NEAR(square.left, 0.219f, 0.001f);
    EXPECT_NEAR(square.right, 0.781f, 0.001f);
    EXPECT_NEAR(cover_crop(1600, 900, 384, 384, 0.95f, 0.5f).left, 0.4375f, 0.0001f);
    EXPECT_EQ(cover_crop(0, 900, 384, 384, 0.5f, 0.5f), (Rect{0, 0, 1, 1}));
}

TEST(WindowLayout, ScaleIsHeldAndLargeWindowsAreFittedToTheMonitor) {
    EXPECT_FLOAT_EQ(layout_scale(640, 360), 0.55f);
    EXPECT_FLOAT_EQ(layout_scale(3840, 2160), 2.0f);
    EXPECT_FLOAT_EQ(layout_scale(1280, 1000), 1.0f);

    EXPECT_FALSE(fit_to_monitor(1280, 720, 1920, 1080));
    const auto laptop = fit_to_monitor(1280, 720, 1366, 768);
    ASSERT_TRUE(laptop);
    EXPECT_NEAR(laptop->width, 1201.5f, 0.1f);
    EXPECT_NEAR(laptop->height, 675.8f, 0.1f);
    EXPECT_NEAR(laptop->x, 82.3f, 0.1f);
    EXPECT_NEAR(laptop->y, 46.1f, 0.1f);
    const auto small = fit_to_monitor(1280, 720, 800, 600);
    ASSERT_TRUE(small);
    EXPECT_NEAR(small->width, 736, 0.01f);
    EXPECT_NEAR(small->height, 414, 0.01f);
    EXPECT_NEAR(small->x, 32, 0.01f);
    EXPECT_NEAR(small->y, 93, 0.01f);
    const auto tiny = fit_to_monitor(1280, 720, 640, 400);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->width, 720);
    EXPECT_EQ(tiny->height, 405);
    EXPECT_EQ(tiny->x, 0);
    EXPECT_EQ(tiny->y, 0);
}

TEST(LowGlVersion, NamesVersionsBelowThreePointThree) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"2.1.0 Mesa 22.3.6", "2.1"}, {"3.2", "3.2"}, {"3.3 (Core Profile) Mesa", std::nullopt},
        {"4.6.0 NVIDIA 535", std::nullopt}, {"OpenGL ES 3.0", "3.0"}, {"3", "3.0"}, {"", std::nullopt},
        {"no digits", std::nullopt}, {"1..5", "1.5"}, {"99999999999.1", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(low_gl_version(text), expected) << text;
}

TEST(ButtonContrast, SelectedAndDisabledLabelsReadOnEveryFace) {
    EXPECT_NEAR(contrast_ratio({0, 0, 0}, {255, 255, 255}), 21.0f, 0.01f);
    EXPECT_NEAR(contrast_ratio({118, 118, 118}, {255, 255, 255}), 4.54f, 0.02f);
    const Rgb accent{243, 166, 64};
    // The fallback's grey, the demo realm's button and a light parchment button.
    for (const Rgb face : {Rgb{109, 102, 92}, Rgb{150, 132, 96}, Rgb{220, 200, 160}}) {
        const std::string name = std::to_string(face.r) + "," + std::to_string(face.g) + "," + std::to_string(face.b);
        EXPECT_GE(contrast_ratio(accent, shaded(face, SELECTED_SHADE)), 4.5f) << name;
        EXPECT_GE(contrast_ratio(DISABLED_LABEL, shaded(face, DISABLED_SHADE)), 4.5f) << name;
        // A tab not chosen is darker than the chosen one's bright face, and its label still reads.
        EXPECT_GE(contrast_ratio(UNSELECTED_LABEL, shaded(face, SELECTED_SHADE)), 4.5f) << name;
        EXPECT_GE(contrast_ratio(UNSELECTED_LABEL, shaded(face, UNSELECTED_HOVER_SHADE)), 4.5f) << name;
    }
}

TEST(FooterContrast, TheVersionReadsOnEveryRailBand) {
    // The fallback's black, the demo realm's rail brown, and a light brown a realm might draw.
    for (const Rgb band : {Rgb{11, 10, 8}, Rgb{58, 46, 34}, Rgb{150, 132, 96}})
        EXPECT_GE(contrast_ratio(FOOTER_LABEL, shaded(band, FOOTER_SHADE)), 4.5f) << band.r << "," << band.g << "," << band.b;
}

// Widths in characters, as a font of one width would measure them.
TEST(PathCut, KeepsTheFolderNameAndAsMuchOfTheStartAsFits) {
    const auto characters = [](std::string_view text) {
        float n = 0;
        for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    };
    const std::string path = "C:\\Users\\Zoë\\AppData\\Local\\Programs\\Winterhold";
    const struct {
        float width;
        std::string shown;
    } cases[] = {
        {60, path},
        {29, "C:\\Users\\Zoë\\AppD…\\Winterhold"},
        {12, "…\\Winterhold"},
        {8, "…terhold"},
        {0, "…"},
    };
    for (const auto& c : cases) {
        const std::string shown = path_cut_to_width(path, c.width, characters);
        EXPECT_EQ(shown, c.shown) << c.width;
        if (c.width > 0) {
            EXPECT_LE(characters(shown), c.width) << c.width;
        }
    }
    EXPECT_EQ(path_cut_to_width("Winterhold", 5, characters), "…hold");
}

}  // namespace
}  // namespace larkspire
