#include "app/models/renderer_settings.h"

#include <gtest/gtest.h>

#include "support/test_system.h"
#include "support/failing_file_system.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::TempFolder;

const std::string layered_ini =
    "[Schema]\r\nVersion=2\r\nPlayer=Graphic\r\n[Graphic]\r\n; Scale 1 to 4\r\nrender_scale=2\r\nfxaa=true\r\n"
    "[Feature]\r\nhd=true\r\n";

TEST(RendererSettingsTest, WithoutD2glIniThereIsNothingToEdit) {
    TempFolder game;
    auto settings = RendererSettings::load(game.path(), testing::disk());
    EXPECT_FALSE(settings.working());
    EXPECT_EQ(settings.message().text, NO_D2GL_TEXT);
    EXPECT_TRUE(settings.rows().empty());
    EXPECT_TRUE(settings.save(testing::disk()));
    EXPECT_FALSE(std::filesystem::exists(game / "d2gl.ini"));
}

TEST(RendererSettingsTest, APlainFileIsSavedWholeInItsOwnEncoding) {
    TempFolder game;
    game.write("d2gl.ini", "; caf\xe9\r\n[Graphic]\r\nfxaa=true\r\n");
    auto settings = RendererSettings::load(game.path(), testing::disk());
    EXPECT_FALSE(settings.unsaved_changes());
    ASSERT_TRUE(settings.set("Graphic", "fxaa", "false"));
    EXPECT_TRUE(settings.unsaved_changes());
    EXPECT_EQ(settings.preset_realm(), RendererSettings::RealmPreset::NeedsRealmCopy);

    testing::FailingFileSystem fs{testing::disk()};
    fs.fail_write = testing::disk_full;
    EXPECT_FALSE(settings.save(fs));
    EXPECT_EQ(settings.message().text, "d2gl.ini could not be written (No space left on device). Is the game running?");
    EXPECT_TRUE(settings.message().error);
    EXPECT_TRUE(settings.unsaved_changes()) << "the edits stay for another try";

    ASSERT_TRUE(settings.save(testing::disk()));
    EXPECT_EQ(settings.message().text, SAVED_TEXT);
    EXPECT_EQ(read_file(game / "d2gl.ini"), "; caf\xe9\r\n[Graphic]\r\nfxaa=false\r\n");
    EXPECT_FALSE(settings.unsaved_changes());
}

TEST(RendererSettingsTest, ALayeredFileSavesOnlyThePlayersDifferences) {
    TempFolder game;
    game.write("d2gl.ini", layered_ini);
    auto settings = RendererSettings::load(game.path(), testing::disk());
    ASSERT_TRUE(settings.layered());
    const auto rows = settings.rows();
    ASSERT_EQ(rows.size(), 3u) << "the schema is not shown";
    EXPECT_TRUE(rows[2].locked) << "the realm decides Feature";

    // Back to the realm's values only: no player's file is made.
    ASSERT_TRUE(settings.set("Graphic", "fxaa", "true"));
    ASSERT_TRUE(settings.save(testing::disk()));
    EXPECT_FALSE(std::filesystem::exists(game / "settings/d2gl.ini"));

    ASSERT_TRUE(settings.set("Graphic", "fxaa", "false"));
    ASSERT_TRUE(settings.save(testing::disk()));
    EXPECT_EQ(read_file(game / "d2gl.ini"), layered_ini) << "the realm's file is never touched";
    const std::string player = read_file(game / "settings/d2gl.ini");
    EXPECT_NE(player.find("fxaa=false"), std::string::npos);
    EXPECT_EQ(player.find("render_scale"), std::string::npos);

    // The realm's preset puts its values back; saving it empties the player's file of that key.
    EXPECT_EQ(settings.preset_realm(), RendererSettings::RealmPreset::Applied);
    EXPECT_EQ(settings.message().text, "The realm's settings are in place. Save to keep them.");
    ASSERT_TRUE(settings.save(testing::disk()));
    EXPECT_EQ(read_file(game / "settings/d2gl.ini").find("fxaa"), std::string::npos);
}

TEST(RendererSettingsTest, ALayeredSaveFailureNamesThePlayersFile) {
    TempFolder game;
    game.write("d2gl.ini", layered_ini);
    auto settings = RendererSettings::load(game.path(), testing::disk());
    settings.preset_lighter();
    EXPECT_EQ(settings.message().text, "The lighter settings are in place. Save to keep them.");
    testing::FailingFileSystem fs{testing::disk()};
    fs.fail_write = testing::in_use;
    EXPECT_FALSE(settings.save(fs));
    EXPECT_EQ(settings.message().text,
              "settings/d2gl.ini could not be written (The process cannot access the file). Is the game running?");
}

}  // namespace
}  // namespace larkspire
