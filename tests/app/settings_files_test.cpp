#include "app/files/settings_files.h"

#include <gtest/gtest.h>

#include "support/test_system.h"
#include "support/failing_file_system.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::TempFolder;

TEST(AddNewSettings, KeepsALatin1FileLatin1) {
    TempFolder game;
    game.write("D2Mod.ini", "[Main]\r\nname=Jos\xe9\r\n");
    ASSERT_TRUE(add_new_settings(game.path(), "D2Mod.ini", "[Main]\r\nname=x\r\n[Extra]\r\ncity=K\xc3\xb6ln\r\n", testing::disk()));
    EXPECT_EQ(read_file(game / "D2Mod.ini"), "[Main]\r\nname=Jos\xe9\r\n\r\n[Extra]\r\ncity=K\xf6ln\r\n");
    // The system's own words for a missing file, as it gives them.
    const std::string missing = platform::read_bytes(testing::disk(), game / "missing.ini").error();
    EXPECT_EQ(add_new_settings(game.path(), "missing.ini", "[a]\r\n", testing::disk()),
              std::unexpected(StepFailure{"missing.ini could not be read (" + missing + ")."}));
}

TEST(LayeredUpdate, KeepsABackupWritesThePlayersFileAndPutsTheRealmsIn) {
    TempFolder game;
    const std::string old_copy = "[Schema]\r\nVersion=1\r\nPlayer=Screen\r\n[Screen]\r\nwindowed=false\r\n";
    const std::string realm_new = "[Schema]\r\nVersion=2\r\nPlayer=Screen\r\n[Screen]\r\nwindowed=true\r\nfps=60\r\n";
    game.write("d2gl.ini", old_copy);
    ASSERT_TRUE(carry_player_changes(game.path(), "d2gl.ini", realm_new, testing::disk()));
    EXPECT_EQ(read_file(game / "settings/backup/d2gl.ini"), old_copy);
    EXPECT_EQ(read_file(game / "d2gl.ini"), realm_new);
    const std::string player = read_file(game / "settings/d2gl.ini");
    EXPECT_NE(player.find("windowed=false"), std::string::npos) << player;

    // The player's choice still takes effect over the realm's new default.
    const auto layered = load_layered_file(game.path(), "d2gl.ini", testing::disk());
    ASSERT_TRUE(layered);
    EXPECT_EQ(ini::get(effective_document(*layered), "Screen", "windowed"), "false");
}

TEST(LayeredUpdate, StopsAtTheFirstStepThatFails) {
    TempFolder game;
    game.write("d2gl.ini", "[Schema]\r\nVersion=1\r\n");
    testing::FailingFileSystem fs{testing::disk()};
    fs.fail_write = testing::disk_full;
    EXPECT_EQ(write_layered_update(game.path(), "d2gl.ini", "old", std::string("mine"), "new", fs),
              std::unexpected(StepFailure{"d2gl.ini was not updated: a copy of yours could not be kept in "
                                          "settings/backup (No space left on device)."}));
    EXPECT_EQ(read_file(game / "d2gl.ini"), "[Schema]\r\nVersion=1\r\n");
    EXPECT_FALSE(std::filesystem::exists(game / "settings/d2gl.ini"));

    // The game holding the file ends the check, whichever update meets it.
    fs.fail_write.reset();
    fs.fail_replace = testing::in_use;
    const auto held = write_layered_update(game.path(), "d2gl.ini", "old", std::string("mine"), "new", fs);
    ASSERT_FALSE(held);
    EXPECT_TRUE(held.error().ends_run) << held.error().text;
    EXPECT_EQ(read_file(game / "d2gl.ini"), "[Schema]\r\nVersion=1\r\n");
}

TEST(HackmapUpdate, KeepsThePlayersLinesInTheirOwnFile) {
    TempFolder game;
    game.write("plugin/d2hackmap.cfg", "// [Schema]\r\nShow Item Level: 1\r\n");
    ASSERT_TRUE(keep_hackmap_lines(game.path(), "plugin/d2hackmap.cfg", "// [Schema]\r\nShow Item Level: 0\r\n", testing::disk()));
    EXPECT_EQ(read_file(game / "settings/d2hackmap.cfg"), std::string(HACKMAP_HEADER) + "Show Item Level: 1\r\n");
    EXPECT_EQ(read_file(game / "plugin/d2hackmap.cfg"), "// [Schema]\r\nShow Item Level: 0\r\n");
}

TEST(SavePlayerChanges, WritesOnlyWhatDiffersAndNothingWhenNothingDoes) {
    TempFolder game;
    game.write("d2gl.ini", "[Schema]\r\nVersion=3\r\nPlayer=Screen\r\n[Screen]\r\nwindowed=true\r\n");
    auto file = load_layered_file(game.path(), "d2gl.ini", testing::disk());
    ASSERT_TRUE(file);
    ASSERT_TRUE(save_player_changes(*file, ini::parse("[Screen]\r\nwindowed=true\r\n"), testing::disk()));
    EXPECT_FALSE(std::filesystem::exists(game / "settings/d2gl.ini"));
    ASSERT_TRUE(save_player_changes(*file, ini::parse("[Screen]\r\nwindowed=false\r\n"), testing::disk()));
    EXPECT_NE(read_file(game / "settings/d2gl.ini").find("windowed=false"), std::string::npos);
}

TEST(SettingsNeedingALook, CountsStaleAndRealmDecidedSettingsOfUpdatedFiles) {
    TempFolder game;
    game.write("d2gl.ini", "[Schema]\r\nVersion=5\r\nPlayer=Graphic\r\n[Changes]\r\n5 = reset graphic.*\r\n"
                           "[Graphic]\r\nfxaa=false\r\n");
    game.write("settings/d2gl.ini", "[Schema]\r\nBased=4\r\n[Graphic]\r\nfxaa=true\r\nvsync=1\r\n[Feature]\r\nx=1\r\n");
    EXPECT_EQ(settings_needing_a_look(game.path(), {"d2gl.ini", "Data/deep/d2gl.ini", "notes.txt"}, testing::disk()),
              "3 of your settings need a look since an update: in the game, Ctrl+O, then Settings.");
    EXPECT_EQ(settings_needing_a_look(game.path(), {}, testing::disk()), "");
}

}  // namespace
}  // namespace larkspire
