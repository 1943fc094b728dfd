#include "core/resolution.h"

#include <gtest/gtest.h>

#include "core/freeres.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

TEST(ResolutionList, KeepsSizesInRangeOrUsesTheBuiltInOnes) {
    const auto list = resolution_list("[Resolution]\r\nList=\"1920x1080, 640x480 2560x1440,1280X720,1920x1080\"\r\n");
    EXPECT_EQ(list, (std::vector<ScreenSize>{{800, 600}, {1920, 1080}, {1280, 720}}));
    const std::vector<ScreenSize> built_in = {{800, 600},   {1024, 768}, {1068, 600}, {1280, 720},
                                              {1536, 864},  {1664, 936}, {1920, 1080}};
    EXPECT_EQ(resolution_list(std::nullopt), built_in);
    EXPECT_EQ(resolution_list(""), built_in);
    EXPECT_EQ(parse_size("  +1024x768 trailing"), (ScreenSize{1024, 768}));
    EXPECT_EQ(parse_size("1024*768"), std::nullopt);
}

TEST(ResolutionList, StartsOnTheSavedSizeOrTheLargestThatFits) {
    const auto list = resolution_list(std::nullopt);
    const auto chosen = [&](std::optional<std::string> saved) { return size_text(list[chosen_resolution_entry(list, saved)]); };
    EXPECT_EQ(chosen("1366x768\n"), "1280x720");
    EXPECT_EQ(chosen("1536x864\r\n"), "1536x864");
    EXPECT_EQ(chosen("640x480"), "800x600") << "nothing fits: the first entry";
    EXPECT_EQ(chosen("garbage"), "1920x1080");
    EXPECT_EQ(chosen(std::nullopt), "1920x1080");
}

TEST(FitToWorkArea, KeepsTheShapeWithinNinetyPercent) {
    EXPECT_EQ(fit_to_work_area({1280, 720}, 1920, 1040), (ScreenSize{1664, 936}));
    EXPECT_EQ(fit_to_work_area({1280, 720}, 1366, 728), (ScreenSize{1164, 656}));
    EXPECT_EQ(fit_to_work_area({1280, 720}, 0, 728), (ScreenSize{1280, 720}));
    EXPECT_EQ(fit_to_work_area({1280, 720}, 300, 200), (ScreenSize{1280, 720}));
}

TEST(FreeRes, ReadsTheListAndTheCurrentMode) {
    const auto read = read_freeres("\xEF\xBB\xBF{\"SGD2FreeRes\": {\"Ingame Resolutions\": [\"640x480\", 5, \"1280x720\"], "
                                   "\"Ingame Resolution Mode\": 2}}");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->resolutions, (std::vector<std::string>{"640x480", "1280x720"}));
    EXPECT_EQ(read->mode, 2u);
    EXPECT_EQ(read->current, "1280x720");
    EXPECT_FALSE(read_freeres(R"({"Ingame Resolutions": [], "Ingame Resolution Mode": 0})")->mode);
    EXPECT_EQ(read_freeres("{}"), std::unexpected(std::string("SGD2FreeResolution.json has no list of in-game resolutions.")));
    EXPECT_EQ(read_freeres(R"({"Ingame Resolutions": 5})"),
              std::unexpected(std::string("SGD2FreeResolution.json's list of in-game resolutions is not a list.")));
    EXPECT_TRUE(read_freeres("{").error().starts_with("SGD2FreeResolution.json could not be read ("));
    // Nested too deep to be written back safely: refused, not a crash.
    const std::string deep = R"({"Ingame Resolutions": ["800x600"], "x": )" + std::string(100000, '[') +
                             std::string(100000, ']') + "}";
    EXPECT_EQ(read_freeres(deep), std::unexpected(std::string(
                                      "SGD2FreeResolution.json could not be read (nested more than 512 levels deep).")));
    EXPECT_FALSE(set_freeres(deep, "800x600"));
}

TEST(FreeRes, SetsTheModeKeepingTheFilesStyle) {
    const std::string text = "\xEF\xBB\xBF{\r\n\t\"Ingame Resolutions\": [\r\n\t\t\"800x600\",\r\n\t\t\"1280x720\"\r\n\t],"
                             "\r\n\t\"Zeta\": true\r\n}\r\n";
    const auto set = set_freeres(text, "1280 X 720");
    ASSERT_TRUE(set) << set.error();
    EXPECT_EQ(*set, "\xEF\xBB\xBF{\r\n\t\"Ingame Resolutions\": [\r\n\t\t\"800x600\",\r\n\t\t\"1280x720\"\r\n\t],\r\n"
                    "\t\"Zeta\": true,\r\n\t\"Ingame Resolution Mode\": 1\r\n}\r\n");
    EXPECT_EQ(set_freeres(text, "1234x567"), std::unexpected(std::string("1234x567 is not one of SGD2FreeRes's resolutions.")));
    EXPECT_EQ(*set_freeres("{\"Ingame Resolutions\": [\"800x600\"]}", "800x600"),
              "{\n    \"Ingame Resolutions\": [\n        \"800x600\"\n    ],\n    \"Ingame Resolution Mode\": 0\n}");
    // A mixed unit (a tab and two spaces) is repeated exactly, level by level.
    EXPECT_EQ(*set_freeres("{\n\t  \"Ingame Resolutions\": [\n\t  \t  \"800x600\"\n\t  ]\n}\n", "800x600"),
              "{\n\t  \"Ingame Resolutions\": [\n\t  \t  \"800x600\"\n\t  ],\n\t  \"Ingame Resolution Mode\": 0\n}\n");
}

TEST(ScreenChoices, WriteFullScreenOrAFittedWindow) {
    IniDocument d2gl = ini::parse("[Screen]\r\nfullscreen=false\r\n");
    apply_screen_choices(d2gl, false, "1280x720", 1920, 1040);
    EXPECT_EQ(ini::serialize(d2gl), "[Screen]\r\nfullscreen=true\r\n");

    apply_screen_choices(d2gl, true, "1280 X 720", 1920, 1040);
    EXPECT_EQ(ini::get(d2gl, "Screen", "fullscreen"), "false");
    EXPECT_EQ(ini::get(d2gl, "Screen", "window_width"), "1664");
    EXPECT_EQ(ini::get(d2gl, "Screen", "window_height"), "936");

    IniDocument empty;
    apply_screen_choices(empty, true, "not a size", 1366, 728);
    EXPECT_EQ(ini::get(empty, "Screen", "window_width"), "1164") << "1280x720 when the resolution does not read";
}

}  // namespace
}  // namespace larkspire
