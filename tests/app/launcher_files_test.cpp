#include "app/files/launcher_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "app/jobs/launcher_state.h"
#include "core/names.h"
#include "support/test_system.h"
#include "support/failing_file_system.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::TempFolder;

TEST(StateFile, RoundTripsAndKeepsUnknownKeysAcrossAWrite) {
    TempFolder folder;
    EXPECT_EQ(read_state(folder.path(), testing::disk()), LauncherState{}) << "missing";
    folder.write("settings.json", R"({"installed": true, "game_dir": "D:\\Winterhold", "beta_channel": "nightly"})");
    LauncherState state = read_state(folder.path(), testing::disk());
    EXPECT_TRUE(state.installed);
    state.windowed = true;
    ASSERT_TRUE(write_state(folder.path(), state, testing::disk()));
    const LauncherState again = read_state(folder.path(), testing::disk());
    EXPECT_EQ(again, state);
    EXPECT_EQ(again.kept.at("beta_channel"), "nightly");
}

// Two holders of one realm's state (the window and the command line, two windows), each with its own copy: every
// change either makes is a change of the file as it is on disk, so neither writes over the other's, and the window
// takes in what the other saved.
TEST(StateFile, NoChangeIsLostBetweenTwoHoldersOfTheState) {
    const std::vector<std::pair<std::string, std::function<bool(LauncherState&)>>> changes{
        {"the Windowed tick, or video ... save", [](LauncherState& s) { return std::exchange(s.windowed, true) != true; }},
        {"check --game, or an install", [](LauncherState& s) {
             s.game_dir = "/games/B";
             s.installed = true;
             return true;
         }},
        {"Play", [](LauncherState& s) { return std::exchange(s.played, true) != true; }},
        {"a job's own record", [](LauncherState& s) {
             s.copying_to = "/games/C";
             return true;
         }},
    };
    for (const auto& [first_name, first] : changes)
        for (const auto& [second_name, second] : changes) {
            if (first_name == second_name) continue;
            SCOPED_TRACE(first_name + ", then " + second_name);
            TempFolder folder;
            LauncherState start;
            start.game_dir = "/games/A";
            start.played = false;
            ASSERT_TRUE(write_state(folder.path(), start, testing::disk()));
            SharedStatus window, command_line;
            std::optional<FileStamp> seen = stamp_reader(testing::disk())(folder / "settings.json");
            window.update([&](StatusData& data) { data.state = start; });
            command_line.update([&](StatusData& data) { data.state = start; });

            change_saved_state(command_line, folder.path(), testing::disk(), first);
            change_saved_state(window, folder.path(), testing::disk(), second);
            LauncherState both = start;
            first(both);
            second(both);
            EXPECT_EQ(read_state(folder.path(), testing::disk()), both);
            (void)pick_up_saved_state(window, folder.path(), testing::disk(), seen);
            EXPECT_EQ(window.snapshot().state, both) << "the window shows what is saved";
        }
}

ManifestFile listed(const char* path, char hash, bool owned = false) {
    return ManifestFile{path, path, std::string(64, hash), 1, FileGroup::Realm, owned};
}

TEST(Fingerprint, IgnoresOwnedFilesButNotOrder) {
    EXPECT_EQ(file_set_fingerprint({listed("d2gl.ini", 'a', true), listed("plugin/x.cfg", 'b', true)}),
              "285045b4ed4e647ce932f450e6cb8c2279956464862083469b99deb2da0ea68c");
    const auto base = file_set_fingerprint({listed("Game.exe", 'a'), listed("d2gl.ini", 'b', true)});
    EXPECT_EQ(file_set_fingerprint({listed("Game.exe", 'a'), listed("d2gl.ini", 'c', true)}), base);
    EXPECT_NE(file_set_fingerprint({listed("Game.exe", 'a'), listed("Data/x", 'c')}),
              file_set_fingerprint({listed("Data/x", 'c'), listed("Game.exe", 'a')}));
}

TEST(RealmFiles, IsWrittenWholeOrNotAtAll) {
    TempFolder game;
    const std::vector<ManifestFile> files = {listed("Game.exe", 'a')};
    const std::string fingerprint = write_realm_files(game.path(), files, testing::disk());
    EXPECT_EQ(read_file(game / "RealmFiles.txt"), realm_files_text(fingerprint));
    EXPECT_TRUE(read_file(game / "RealmFiles.txt").ends_with("The realm reads it when you log in.\r\n"));

    // Locked: the old file stays and no .part is left behind.
    testing::FailingFileSystem fs{testing::disk()};
    fs.fail_replace = testing::in_use;
    EXPECT_EQ(write_realm_files(game.path(), {listed("Game.exe", 'b')}, fs), file_set_fingerprint({listed("Game.exe", 'b')}));
    EXPECT_EQ(read_file(game / "RealmFiles.txt"), realm_files_text(fingerprint));
    EXPECT_FALSE(std::filesystem::exists(game / "RealmFiles.txt.part"));

    // Read-only: marked so on purpose; the old file stays and no .part is left behind.
    std::filesystem::permissions(game / "RealmFiles.txt", std::filesystem::perms::owner_read);
    write_realm_files(game.path(), {listed("Game.exe", 'c')}, testing::disk());
    EXPECT_EQ(read_file(game / "RealmFiles.txt"), realm_files_text(fingerprint));
    EXPECT_FALSE(std::filesystem::exists(game / "RealmFiles.txt.part"));
    std::filesystem::permissions(game / "RealmFiles.txt", std::filesystem::perms::owner_all);
}

TEST(WrittenSetFile, BelongsToTheGameFolderItNames) {
    TempFolder folder;
    const std::filesystem::path a = "/games/A", b = "/games/B";
    EXPECT_TRUE(read_written_set(folder.path(), a, testing::disk()).empty());
    ASSERT_TRUE(write_written_set(folder.path(), a, {"game.exe", "data/x.mpq"}, testing::disk()));
    EXPECT_EQ(read_file(folder / "written.txt"), "data/x.mpq\r\ngame folder: /games/a\r\ngame.exe");
    EXPECT_EQ(read_written_set(folder.path(), a, testing::disk()), (WrittenSet{"data/x.mpq", "game.exe"}));
    EXPECT_EQ(read_written_set(folder.path(), "/GAMES/a/", testing::disk()), (WrittenSet{"data/x.mpq", "game.exe"})) << "one folder";
    EXPECT_TRUE(read_written_set(folder.path(), b, testing::disk()).empty()) << "another folder's records are not this one's";
}

TEST(WrittenSetFile, AFileWithoutAFolderIsReadForAnyFolder) {
    TempFolder folder;
    folder.write("written.txt", "game.exe\r\nd2gfx.dll");
    EXPECT_EQ(read_written_set(folder.path(), "/any", testing::disk()), (WrittenSet{"d2gfx.dll", "game.exe"}));
    // An older build reads every line as a key: the folder line never matches a listed path.
    EXPECT_FALSE(is_safe_relative_path(written_folder_line("/games/A")));
}

}  // namespace
}  // namespace larkspire
