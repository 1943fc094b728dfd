#include "app/files/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/test_system.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::TempFolder;

TEST(LauncherFolder, IsMadeBelowTheRoamingProfile) {
    TempFolder roaming;
    const auto folder = launcher_folder("https://realm.example:8080", roaming.path(), testing::disk());
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, roaming.path() / "Larkspire 2" / "realm.example_8080");
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    EXPECT_EQ(launcher_folder("https://realm.example:8080", roaming.path(), testing::disk()), folder) << "second time";
}

TEST(LauncherFolder, GivesNothingWithoutAProfileOrWhenItCannotBeMade) {
    TempFolder roaming;
    EXPECT_EQ(launcher_folder("https://realm.example", std::nullopt, testing::disk()), std::nullopt);
    roaming.write("Larkspire 2", "a file where the folder should be");
    EXPECT_EQ(launcher_folder("https://realm.example", roaming.path(), testing::disk()), std::nullopt);
}

class PreviousSettingsTest : public ::testing::Test {
protected:
    void write_settings(std::string_view text) { roaming.write("Larkspire/realm.example/settings.txt", text); }
    std::optional<PreviousSettings> read() {
        return read_previous_settings("https://realm.example:8080", roaming.path(), beside.path(), testing::disk());
    }
    TempFolder roaming;
    TempFolder beside;  // the folder of the running launcher
};

TEST_F(PreviousSettingsTest, ReadsTheFirstWindowedAndGameDirLines) {
    struct Case {
        const char* text;
        std::optional<std::string> game_dir;
        bool windowed;
    };
    const Case cases[] = {
        {"game_dir=C:\\Games\\Diablo II\nwindowed=1\n", "C:\\Games\\Diablo II", true},
        {"  windowed= TRUE \r\n  game_dir = x\r\ngame_dir=  D:\\D2  \r\n", "D:\\D2", true},
        {"windowed=yes\ngame_dir=D:\\D2", "D:\\D2", false},
        {"windowed=true\nwindowed=0\ngame_dir=D:\\D2", "D:\\D2", true},
        {"game_dir=D:\\D2", "D:\\D2", false},
        // Trailing separators go, but a root keeps its own.
        {"game_dir=D:/D2//", "D:/D2", false},
        {"game_dir=/", "/", false},
        {"game_dir=   \nwindowed=1\ngame_dir=D:\\Later", std::nullopt, true},  // the first line counts
        {"windowed=1", std::nullopt, true},
        {"", std::nullopt, false},
        {"windowed=1\ngame_dir=C:\\Spiele\\\xE9t\xE9\n", std::nullopt, false},  // not UTF-8: unreadable, so empty
    };
    for (const auto& c : cases) {
        write_settings(c.text);
        const auto previous = read();
        ASSERT_EQ(previous.has_value(), c.game_dir.has_value()) << c.text;
        if (previous) {
            EXPECT_EQ(previous->game_dir, *c.game_dir) << c.text;
            EXPECT_EQ(previous->windowed, c.windowed) << c.text;
        }
    }
}

TEST_F(PreviousSettingsTest, FallsBackToAGameBesideTheLauncher) {
    write_settings("windowed=1\n");
    beside.write("Game.exe", "MZ");
    const auto previous = read();
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->game_dir, beside.path().string());
    EXPECT_TRUE(previous->windowed);

    // With no settings file at all the game beside still counts, not windowed.
    std::filesystem::remove_all(roaming / "Larkspire");
    ASSERT_TRUE(read());
    EXPECT_FALSE(read()->windowed);

    // Without a roaming profile nothing is read at all.
    EXPECT_EQ(read_previous_settings("https://realm.example", std::nullopt, beside.path(), testing::disk()), std::nullopt);
}

TEST_F(PreviousSettingsTest, AnUnreadableFileCountsAsAbsent) {
    std::filesystem::create_directories(roaming / "Larkspire/realm.example/settings.txt");  // a folder, not a file
    EXPECT_EQ(read(), std::nullopt);
}

}  // namespace
}  // namespace larkspire
