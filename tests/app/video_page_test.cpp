#include "app/models/video_page.h"

#include <gtest/gtest.h>

#include "app/files/default_resolution.h"
#include "core/ini.h"
#include "support/test_system.h"
#include "support/failing_file_system.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::TempFolder;

TEST(VideoPageTest, WindowChoicesGoIntoD2glAndSaveWritesEveryFileInOrder) {
    TempFolder game;
    game.write("d2gl.ini", "[Screen]\r\nfullscreen=true\r\n[Graphic]\r\nfxaa=true\r\nbloom=true\r\n");
    game.write("Resolution.dll", "MZ");
    auto page = VideoPage::load(game.path(), false, testing::disk());
    page.set_windowed(true);
    page.choose_resolution("1280x720");
    EXPECT_TRUE(page.unsaved_changes());
    page.preset_lighter();
    EXPECT_EQ(page.message().text, "The lighter settings are in place. Save to keep them.");

    testing::FailingFileSystem fs{testing::disk()};
    fs.fail_write = testing::in_use;
    EXPECT_FALSE(page.save(fs));
    EXPECT_EQ(page.message().text, "d2gl.ini could not be written (The process cannot access the file). Is the game running?");

    ASSERT_TRUE(page.save(testing::disk()));
    EXPECT_EQ(page.message().text, "Saved. The game reads these when it starts.");
    const std::string d2gl = read_file(game / "d2gl.ini");
    EXPECT_NE(d2gl.find("fullscreen=false"), std::string::npos) << d2gl;
    EXPECT_NE(d2gl.find("bloom=false"), std::string::npos);
    EXPECT_EQ(read_file(game / "ResolutionSaved.txt"), "1280x720\n");
    EXPECT_FALSE(page.unsaved_changes());
}

TEST(VideoPageTest, TheRealmsCopyOfD2glIsReadAgainUnderThePlayersWindowChoice) {
    TempFolder game;
    game.write("d2gl.ini", "[Screen]\r\nfullscreen=true\r\n[Graphic]\r\nfxaa=false\r\n");
    auto page = VideoPage::load(game.path(), false, testing::disk());
    page.set_windowed(true);
    game.write("d2gl.ini", "[Screen]\r\nfullscreen=true\r\n[Graphic]\r\nfxaa=true\r\n");  // the realm's copy came down
    page.reload_renderer(game.path(), testing::disk());
    const auto rows = page.renderer().rows();
    const auto value = [&](std::string_view key) {
        for (const auto& row : rows)
            if (row.key == key) return row.value;
        return std::string("(none)");
    };
    EXPECT_EQ(value("fxaa"), "true");
    EXPECT_EQ(value("fullscreen"), "(none)") << "the display choice owns it, with no row of its own to contradict it";
    ASSERT_TRUE(page.renderer().working());
    EXPECT_EQ(ini::get(*page.renderer().working(), "Screen", "fullscreen"), "false") << "the window choice stays";
    EXPECT_TRUE(page.resolution().windowed());
    EXPECT_TRUE(page.unsaved_changes());
}

TEST(VideoPageTest, ASavedWindowChoiceBecomesTheRealmsSetting) {
    TempFolder launcher;
    SharedStatus status;
    remember_window_choice(status, launcher.path(), false, testing::disk());
    EXPECT_FALSE(std::filesystem::exists(launcher / "settings.json")) << "nothing changed, nothing written";
    remember_window_choice(status, launcher.path(), true, testing::disk());
    EXPECT_TRUE(status.snapshot().state.windowed);
    EXPECT_NE(read_file(launcher / "settings.json").find("\"windowed\": true"), std::string::npos);
}

TEST(DefaultResolution, SetsTheRealms1280x720WhereverTheModKeepsIt) {
    TempFolder game;
    game.write("Resolution.dll", "MZ");
    game.write("ResolutionChoice.txt", "800x600\r\n");
    game.write("SGD2FreeResolution.json", "{\"Ingame Resolutions\": [\"800x600\", \"1280x720\"]}");
    game.write("d2gl.ini", "[Screen]\r\nfullscreen=false\r\n");
    EXPECT_TRUE(apply_default_resolution(game.path(), false, testing::disk()));
    EXPECT_EQ(read_file(game / "ResolutionSaved.txt"), "1280x720\n");
    EXPECT_EQ(read_file(game / "ResolutionChoice.txt"), "1280x720\r\n");
    EXPECT_NE(read_file(game / "SGD2FreeResolution.json").find("\"Ingame Resolution Mode\": 1"), std::string::npos);
    EXPECT_EQ(read_file(game / "d2gl.ini"), "[Screen]\r\nfullscreen=true\r\n");
}

}  // namespace
}  // namespace larkspire
