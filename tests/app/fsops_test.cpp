#include "app/files/fsops.h"

#include <gtest/gtest.h>

#include "support/test_system.h"
#include "support/failing_file_system.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::FailingFileSystem;
using testing::read_file;
using testing::TempFolder;

TEST(WriteReplacing, ReplacesEvenAReadOnlyFile) {
    TempFolder folder;
    const auto target = folder.write("settings.json", "old");
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    ASSERT_TRUE(write_replacing(target, "new", testing::disk()));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.json.launcher-tmp"));
}

TEST(WriteReplacing, AFailureLeavesTheOldFileWholeAndTheNextWriteReusesTheTemporary) {
    TempFolder folder;
    const auto target = folder.write("settings.json", "old");
    FailingFileSystem fs{testing::disk()};
    fs.fail_replace = testing::disk_full;
    const auto failed = write_replacing(target, "new", fs);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "No space left on device");
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(read_file(folder / "settings.json.launcher-tmp"), "new") << "the stray temporary stays";

    fs.fail_replace.reset();
    fs.fail_write = testing::disk_full;
    EXPECT_FALSE(write_replacing(target, "newer", fs));
    EXPECT_EQ(read_file(target), "old");

    ASSERT_TRUE(write_replacing(target, "newest", testing::disk()));
    EXPECT_EQ(read_file(target), "newest");
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.json.launcher-tmp"));
}

TEST(PutInPlace, MovesThePartOverTheTargetOrSaysWhyNot) {
    TempFolder game;
    const auto target = game.write("Game.exe", "old");
    ASSERT_TRUE(put_in_place(game.write("Game.exe.part", "new"), target, "Game.exe", testing::disk()));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_FALSE(std::filesystem::exists(game / "Game.exe.part"));

    const std::pair<platform::SystemError, std::string> cases[] = {
        {testing::in_use, "Game.exe is in use. Close the game first, then check the files again."},
        {{platform::ERROR_LOCK, "lock"}, "Game.exe is in use. Close the game first, then check the files again."},
        {testing::denied, "Windows refused to replace Game.exe (access denied): an antivirus, or a folder only an "
                          "administrator may change."},
        {testing::disk_full, "Game.exe could not be replaced (No space left on device)."},
    };
    for (const auto& [error, message] : cases) {
        FailingFileSystem fs{testing::disk()};
        fs.fail_replace = error;
        const auto part = game.write("Game.exe.part", "newer");
        EXPECT_EQ(put_in_place(part, target, "Game.exe", fs), std::unexpected(message));
        EXPECT_FALSE(std::filesystem::exists(part)) << "the .part is deleted";
        EXPECT_EQ(read_file(target), "new");
    }

    // A mark that cannot be cleared does not stop the move; the move alone says whether it could be done.
    FailingFileSystem fs{testing::disk()};
    fs.fail_clear = testing::denied;
    ASSERT_TRUE(put_in_place(game.write("Game.exe.part", "newest"), target, "Game.exe", fs));
    EXPECT_EQ(read_file(target), "newest");
}

TEST(KeepOriginal, KeepsTheFirstOriginalOnly) {
    TempFolder game;
    game.write("plugin/Patch.dll", "players own");
    ASSERT_TRUE(keep_original(game.path(), "plugin/Patch.dll", testing::disk()));
    game.write("plugin/Patch.dll", "realm's copy");
    ASSERT_TRUE(keep_original(game.path(), "plugin/Patch.dll", testing::disk()));
    EXPECT_EQ(read_file(game / "realm-backup/plugin/Patch.dll"), "players own");
}

TEST(ReasonPhrase, NamesTheErrorsThePlayerCanActOn) {
    EXPECT_EQ(reason_phrase(testing::in_use), "it is in use; close the game and check the files again");
    EXPECT_EQ(reason_phrase(testing::denied), "Windows refused: an antivirus, or a folder only an administrator may change");
    EXPECT_EQ(reason_phrase(testing::disk_full), "No space left on device");
}

}  // namespace
}  // namespace larkspire
