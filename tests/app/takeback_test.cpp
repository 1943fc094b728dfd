#include "app/jobs/takeback.h"

#include <gtest/gtest.h>

#include "app/files/launcher_files.h"
#include "core/names.h"
#include "net/sha256.h"
#include "support/test_system.h"
#include "support/failing_file_system.h"
#include "support/realm_site.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::TempFolder;

class TakeBackTest : public ::testing::Test {
protected:
    // A file the realm sent, now taken back: written into the game folder and listed under "removed".
    void realm_sent(const std::string& path, const std::string& content) {
        game.write(path, content);
        manifest.removed.push_back({path, {sha256_bytes(content)}});
    }
    TakeBackResult run(platform::FileSystem& fs = testing::disk()) {
        TakeBackInput input{game.path(), profile / "Larkspire 2/this", game / "Larkspire.exe", {}};
        std::filesystem::create_directories(input.launcher_folder);
        for (auto it = std::filesystem::recursive_directory_iterator(game.path());
             it != std::filesystem::recursive_directory_iterator(); ++it)
            if (it->is_regular_file()) input.present.insert(path_key(it->path().string()));
        return take_back_files(input, manifest, cache, file_hasher(testing::disk()), [&](const std::string& t) { titles.push_back(t); },
                               fs);
    }
    void other_realm_uses_this_folder(std::optional<std::string> last_manifest) {
        LauncherState other;
        other.game_dir = game.path().string();
        other.last_manifest = std::move(last_manifest);
        std::filesystem::create_directories(profile / "Larkspire 2/other");
        ASSERT_TRUE(write_state(profile / "Larkspire 2/other", other, testing::disk()));
    }

    TempFolder profile, game;
    Manifest manifest;
    HashCache cache;
    std::vector<std::string> titles;
};

TEST_F(TakeBackTest, RemovesRestoresAndKeepsAsItShould) {
    realm_sent("plugins/a/b.dll", "realm's b");
    realm_sent("Patch.dll", "realm's patch");
    game.write("realm-backup/Patch.dll", "player's own patch");
    realm_sent("d2hackmap.cfg", "realm's cfg");
    game.write("d2hackmap.cfg", "player's edit");
    game.write("plugins/keep/other.dll", "not taken back");

    const auto result = run();
    EXPECT_EQ(titles, std::vector<std::string>{"Removing files the realm took back"});
    EXPECT_FALSE(std::filesystem::exists(game / "plugins/a")) << "emptied folders are pruned";
    EXPECT_TRUE(std::filesystem::exists(game / "plugins/keep/other.dll"));
    EXPECT_EQ(read_file(game / "Patch.dll"), "player's own patch");
    EXPECT_FALSE(std::filesystem::exists(game / "realm-backup/Patch.dll"));
    EXPECT_EQ(read_file(game / "d2hackmap.cfg"), "player's edit");
    EXPECT_EQ(result.summary,
              "1 file the realm took back was removed. 1 file the realm took back was replaced with your original "
              "from realm-backup. 1 file the realm took back was kept, since it was changed here.");
}

TEST_F(TakeBackTest, PrunesEveryEmptiedFolderUpToTheGameFolder) {
    realm_sent("plugins/a/b.dll", "b");
    run();
    EXPECT_FALSE(std::filesystem::exists(game / "plugins"));
    EXPECT_TRUE(std::filesystem::exists(game.path()));
}

TEST_F(TakeBackTest, NeverTouchesProtectedStillSentOrAbsentFiles) {
    for (const char* path : {"save/Hero.d2s", "realm-backup/x.dll", "RealmFiles.txt", "Larkspire.exe",
                             "Larkspire.exe.old", "Larkspire.old", "Larkspire.new", "Game.exe"})
        realm_sent(path, "content");
    manifest.files.push_back({"GAME.EXE", "game.exe", std::string(64, 'a'), 1, FileGroup::Realm, false});
    manifest.removed.push_back({"absent.dll", {std::string(64, 'a')}});
    const auto result = run();
    EXPECT_EQ(result.summary, "");
    for (const char* path : {"save/Hero.d2s", "realm-backup/x.dll", "RealmFiles.txt", "Larkspire.exe",
                             "Larkspire.exe.old", "Larkspire.old", "Larkspire.new", "Game.exe"})
        EXPECT_TRUE(std::filesystem::exists(game / path)) << path;
}

TEST_F(TakeBackTest, AnotherRealmInTheSameFolderKeepsWhatItSends) {
    realm_sent("shared.dll", "shared");
    realm_sent("mine.dll", "mine");
    other_realm_uses_this_folder(testing::manifest_text({.files = {{"Shared.DLL", "its own"}}}));
    const auto result = run();
    EXPECT_TRUE(std::filesystem::exists(game / "shared.dll"));
    EXPECT_FALSE(std::filesystem::exists(game / "mine.dll"));
    EXPECT_EQ(result.summary, "1 file the realm took back was removed.");
}

TEST_F(TakeBackTest, AnotherRealmWithoutAManifestStopsAllRemoval) {
    realm_sent("mine.dll", "mine");
    other_realm_uses_this_folder(std::nullopt);
    EXPECT_EQ(run().summary, "");
    EXPECT_TRUE(std::filesystem::exists(game / "mine.dll"));
}

TEST_F(TakeBackTest, FailuresAreToldWithTheirReasons) {
    realm_sent("one.dll", "1");
    realm_sent("two.dll", "2");
    realm_sent("three.dll", "3");
    testing::FailingFileSystem fs{testing::disk()};
    fs.fail_remove = testing::in_use;
    const auto result = run(fs);
    EXPECT_EQ(result.summary,
              "one.dll could not be removed (it is in use; close the game and check the files again). "
              "(2 more could not be removed either.)");
    EXPECT_TRUE(std::filesystem::exists(game / "three.dll"));

    realm_sent("Patch.dll", "realm's");
    game.write("realm-backup/Patch.dll", "player's");
    manifest.removed = {manifest.removed.back()};
    fs.fail_replace = testing::denied;
    EXPECT_EQ(run(fs).summary,
              "Your original of Patch.dll could not be put back from realm-backup (Windows refused: an antivirus, or a "
              "folder only an administrator may change).");
}

TEST(TakeBackSummary, CountsInWords) {
    TakeBackResult r;
    r.removed = 2;
    r.replaced = 3;
    r.kept = 4;
    EXPECT_EQ(take_back_summary(r),
              "2 files the realm took back were removed. 3 files the realm took back were replaced with your originals "
              "from realm-backup. 4 files the realm took back were kept, since they were changed here.");
}

}  // namespace
}  // namespace larkspire
