// The launcher's window under Xvfb, against a test site: its size and frame, its title, and what it shows. The
// screenshots stay in the build folder as artifacts.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "realm/demo.h"
#include "realm/publish.h"
#include "realm/server.h"
#include "support/process.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "support/ui_map.h"
#include "support/virtual_display.h"

namespace larkspire {
namespace {

using namespace std::chrono_literals;
using testing::run_command;
using testing::shell_quote;

// The pixel at (x, y) of a screenshot, "r,g,b".
std::string pixel(const std::string& screenshot, int x, int y) {
    const auto run = run_command("convert " + shell_quote(screenshot) + " -crop 1x1+" + std::to_string(x) + "+" +
                                 std::to_string(y) + " -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:");
    return run.output;
}

std::vector<int> rgb_of(const std::string& text) {
    std::vector<int> values;
    std::size_t start = 0;
    for (std::size_t comma = 0; comma != std::string::npos; start = comma + 1) {
        comma = text.find(',', start);
        values.push_back(std::atoi(text.substr(start, comma - start).c_str()));
    }
    return values;
}

// The share (0 ... 1) of a screen region's pixels that are amber (the colour of advice), text edges and all.
double amber_share(const std::string& screenshot, const std::string& region) {
    const auto run = run_command("convert " + shell_quote(screenshot) + " -crop " + region +
                                 " +repage -fx '(r>0.5 && g>0.3 && g<0.75 && b<0.3) ? 1 : 0' -colorspace gray "
                                 "-format '%[fx:mean]' info:");
    return std::atof(run.output.c_str());
}

TEST(Window, OpensWithoutAFrameAndShowsTheRealmOverTheStone) {
    testing::VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    folder.write("realm/Patch_D2.mpq", "the realm's patch");
    realm::ManifestOptions options;
    options.realm = "Winterhold";
    options.address = "127.0.0.1";
    ASSERT_TRUE(realm::publish_folder(folder / "realm", folder / "site", options));
    realm::RealmServer server(folder / "site", {});
    ASSERT_TRUE(server.start());

    const pid_t launcher = testing::spawn_quietly(
        {LARKSPIRE_WINDOW}, {"DISPLAY=" + display.name(), "APPDATA=" + (folder / "roaming").string(),
                             "LARKSPIRE_SITE=" + server.address()});
    ASSERT_GT(launcher, 0);
    // The first check asks the site for its file list; the window shows its outcome soon after.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (server.paths_requested().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(1500ms);

    const std::string x = "DISPLAY=" + display.name() + " ";
    const auto tree = run_command(x + "xwininfo -root -tree");
    EXPECT_NE(tree.output.find("\"Winterhold\": (\"Larkspire\" \"Larkspire\")  1280x720+"), std::string::npos)
        << tree.output;
    const auto hints = run_command(x + "xprop -name Winterhold _MOTIF_WM_HINTS");
    EXPECT_NE(hints.output.find("= 0x2, 0x0, 0x0"), std::string::npos) << "no decorations asked for: " << hints.output;

    const std::filesystem::path shot = std::filesystem::path(LARKSPIRE_ARTIFACTS) / "window-first-start.png";
    std::filesystem::create_directories(shot.parent_path());
    ASSERT_EQ(run_command(x + "import -window root " + shell_quote(shot.string())).exit_code, 0);
    testing::kill_and_reap(launcher);

    EXPECT_EQ(pixel(shot.string(), 300, 30), "11,10,8") << "the title bar's band";
    EXPECT_EQ(pixel(shot.string(), 300, 2), "138,122,74") << "its bronze line";
    const auto stone = rgb_of(pixel(shot.string(), 640, 500));
    ASSERT_EQ(stone.size(), 3u);
    EXPECT_GT(stone[0], 3);   // dark, warm stone: red over green over blue
    EXPECT_LT(stone[0], 40);
    EXPECT_GE(stone[0], stone[1]);
    EXPECT_GE(stone[1], stone[2]);
    EXPECT_EQ(amber_share(shot.string(), "360x60+870+505"), 0) << "no OpenGL note on a driver that is new enough";
}

TEST(Window, NamesAnOpenGlTooOldForTheGame) {
    testing::VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    const pid_t launcher = testing::spawn_quietly(
        {LARKSPIRE_WINDOW}, {"DISPLAY=" + display.name(), "APPDATA=" + (folder / "roaming").string(),
                             "LARKSPIRE_SITE=http://127.0.0.1:9", "MESA_GL_VERSION_OVERRIDE=2.1"});
    ASSERT_GT(launcher, 0);
    const std::string x = "DISPLAY=" + display.name() + " ";
    for (int i = 0; i < 100 && run_command(x + "xwininfo -root -tree").output.find("1280x720") == std::string::npos; ++i)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(1500ms);
    const std::filesystem::path shot = std::filesystem::path(LARKSPIRE_ARTIFACTS) / "window-opengl-2.1.png";
    std::filesystem::create_directories(shot.parent_path());
    ASSERT_EQ(run_command(x + "import -window root " + shell_quote(shot.string())).exit_code, 0);
    testing::kill_and_reap(launcher);
    // The amber note "This computer offers OpenGL 2.1; ..." first among the notes for the player.
    EXPECT_GT(amber_share(shot.string(), "360x60+870+505"), 0.01);
}

TEST(Window, ASecondStartDrawsTheRealmsArt) {
    testing::VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    const auto demo = realm::make_demo_realm(folder / "realm", 1, 2);
    ASSERT_TRUE(demo) << demo.error();
    realm::RealmServer server(demo->live_site, {});
    ASSERT_TRUE(server.start());
    const std::string x = "DISPLAY=" + display.name() + " ";
    const auto start = [&](const std::string& shot) {
        const pid_t launcher = testing::spawn_quietly(
            {LARKSPIRE_WINDOW}, {"DISPLAY=" + display.name(), "APPDATA=" + (folder / "roaming").string(),
                                 "LARKSPIRE_SITE=" + server.address(),
                                 "LARKSPIRE_UI_MAP=" + (folder / (shot + ".map")).string()});
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        const auto art_asked = [&] {
            for (const auto& path : server.paths_requested())
                if (path.starts_with("/art/")) return true;
            return false;
        };
        while (!art_asked() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
        std::this_thread::sleep_for(1500ms);
        const auto file = (std::filesystem::path(LARKSPIRE_ARTIFACTS) / shot).string();
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        EXPECT_EQ(run_command(x + "import -window root " + shell_quote(file)).exit_code, 0);
        testing::kill_and_reap(launcher);
        return file;
    };
    start("window-art-first-start.png");
    const std::string second = start("window-art-second-start.png");
    // Both starts showed their first frame with every text in its own font and size; the second with the
    // realm's fonts from its art cache.
    for (const char* shot : {"window-art-first-start.png", "window-art-second-start.png"})
        EXPECT_EQ(testing::read_map(folder / (std::string(shot) + ".map")).values["first-frame-fonts"], "ready") << shot;
    // The demo realm's rail pictures are one solid colour: the band shows it instead of its flat stand-in.
    EXPECT_EQ(pixel(second, 300, 30), "58,46,34");
    // The home page's pictures, fetched by their hash: the first news card's flat colour, and the hero's dusk
    // (warmer and brighter towards its foot).
    EXPECT_EQ(pixel(second, 160, 530), "70,50,90");
    const auto dusk = rgb_of(pixel(second, 600, 420));
    ASSERT_EQ(dusk.size(), 3u);
    EXPECT_GT(dusk[0], 90);  // the stone in its place would be near 20
    EXPECT_GT(dusk[0], dusk[1]);
    EXPECT_GT(dusk[1], dusk[2]);
}

}  // namespace
}  // namespace larkspire
