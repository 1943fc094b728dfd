#include "app/models/resolution_settings.h"

#include <gtest/gtest.h>

#include "support/test_system.h"
#include "support/failing_file_system.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::TempFolder;

TEST(ResolutionSettingsTest, ResolutionDllStartsOnWhatFitsAndSavesTheChoice) {
    TempFolder game;
    game.write("Resolution.dll", "MZ");
    game.write("resolutionsaved.txt", "1366x768\n");
    auto settings = ResolutionSettings::load(game.path(), true, testing::disk());
    EXPECT_EQ(settings.mechanism(), ResolutionMechanism::ResolutionDll);
    EXPECT_EQ(settings.choices().size(), 7u);
    EXPECT_EQ(settings.current_resolution(), "1280x720");
    EXPECT_FALSE(settings.unsaved_changes());

    EXPECT_TRUE(settings.choose("1536x864"));
    EXPECT_TRUE(settings.unsaved_changes());
    ASSERT_TRUE(settings.save(testing::disk()));
    EXPECT_EQ(read_file(game / "resolutionsaved.txt"), "1536x864\n") << "written under the name it already has";
    EXPECT_FALSE(settings.unsaved_changes());
}

TEST(ResolutionSettingsTest, FreeResChangesTheJsonAndRemembersTheChoice) {
    TempFolder game;
    const std::string json = "{\r\n\t\"Ingame Resolutions\": [\r\n\t\t\"800x600\",\r\n\t\t\"1280x720\"\r\n\t],\r\n"
                             "\t\"Ingame Resolution Mode\": 0\r\n}\r\n";
    game.write("SGD2FreeResolution.json", json);
    game.write("plugin/ResMemory.dll", "MZ");
    auto settings = ResolutionSettings::load(game.path(), false, testing::disk());
    EXPECT_EQ(settings.mechanism(), ResolutionMechanism::FreeRes);
    EXPECT_EQ(settings.current_resolution(), "800x600");
    const auto refused = settings.choose("1234x567");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "1234x567 is not one of SGD2FreeRes's resolutions.");
    EXPECT_TRUE(settings.choose("1280 x 720"));
    EXPECT_EQ(settings.current_resolution(), "1280x720");

    testing::FailingFileSystem fs{testing::disk()};
    fs.fail_write = testing::disk_full;
    EXPECT_EQ(settings.save(fs), std::unexpected(std::string(
                                     "SGD2FreeResolution.json could not be written (No space left on device).")));
    EXPECT_EQ(read_file(game / "SGD2FreeResolution.json"), json) << "the first failure stops the save";

    ASSERT_TRUE(settings.save(testing::disk()));
    EXPECT_NE(read_file(game / "SGD2FreeResolution.json").find("\t\"Ingame Resolution Mode\": 1\r\n"), std::string::npos);
    EXPECT_EQ(read_file(game / "ResolutionChoice.txt"), "1280 x 720\r\n");

    IniDocument d2gl;
    settings.apply_to(d2gl);
    EXPECT_EQ(ini::get(d2gl, "Screen", "fullscreen"), "true");
}

// With no usable mode the page shows "not set" and stands in 1280x720; choosing that size is still a change.
TEST(ResolutionSettingsTest, FreeResWithoutAModeWritesTheOneChosenEvenTheStandIn) {
    for (const char* mode : {"", ",\n\"Ingame Resolution Mode\": 7", ",\n\"Ingame Resolution Mode\": \"1\""}) {
        SCOPED_TRACE(mode);
        TempFolder game;
        game.write("SGD2FreeResolution.json", std::string("{\n\"Ingame Resolutions\": [\"800x600\", \"1280x720\"]") + mode + "\n}\n");
        auto settings = ResolutionSettings::load(game.path(), false, testing::disk());
        EXPECT_FALSE(settings.resolution_is_set());
        EXPECT_TRUE(settings.choose("1280x720"));
        EXPECT_TRUE(settings.unsaved_changes());
        ASSERT_TRUE(settings.save(testing::disk()));
        EXPECT_NE(read_file(game / "SGD2FreeResolution.json").find("\"Ingame Resolution Mode\": 1\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace larkspire
