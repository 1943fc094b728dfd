// A player's first evening with the launcher, driven through the window under Xvfb with xdotool: the first start,
// the install from a clean 1.10f folder, the video page, Play, the check after the game, and sending the logs.
// The window lists its controls in LARKSPIRE_UI_MAP, so the clicks land where the controls are drawn.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "core/site.h"
#include "core/state.h"
#include "realm/demo.h"
#include "realm/fake_game.h"
#include "realm/server.h"
#include "support/process.h"
#include "support/realm_site.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "support/ui_map.h"
#include "support/virtual_display.h"
#include "support/winter_realm.h"

namespace larkspire {
namespace {

using namespace std::chrono_literals;
using testing::run_command;
using testing::shell_quote;
using testing::read_map;
using testing::UiMap;
using testing::Control;
using testing::layout_faults;

class Player {
public:
    // Starts the launcher on the display with its profile in the folder, against the site, with more variables.
    Player(const testing::VirtualDisplay& display, const testing::TempFolder& folder, const std::string& site,
           std::vector<std::string> environment = {})
        : x_("DISPLAY=" + display.name() + " "), map_(folder / "ui-map.txt") {
        environment.insert(environment.begin(), {"DISPLAY=" + display.name(), "APPDATA=" + (folder / "roaming").string(),
                                                 "LARKSPIRE_SITE=" + site, "LARKSPIRE_UI_MAP=" + map_.string()});
        pid_ = testing::spawn_quietly({LARKSPIRE_WINDOW}, environment);
    }
    ~Player() {
        if (pid_ > 0) testing::kill_and_reap(pid_);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    bool started() const { return pid_ > 0; }

    // Waits until the window's list satisfies the condition; gives the list.
    template <typename Condition>
    UiMap wait_for(Condition condition, std::chrono::seconds limit = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        UiMap map = read_map(map_);
        while (!condition(map) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            map = read_map(map_);
        }
        return map;
    }
    bool shows(const std::string& key, const std::string& value, std::chrono::seconds limit = 60s) {
        const auto map = wait_for([&](const UiMap& m) { return m.values.contains(key) && m.values.at(key) == value; }, limit);
        return map.values.contains(key) && map.values.at(key) == value;
    }
    // Clicks the middle of a control once it is there and enabled.
    bool click(const std::string& id, std::chrono::seconds limit = 60s) {
        const auto map = wait_for([&](const UiMap& m) { return m.controls.contains(id) && m.controls.at(id).enabled; }, limit);
        if (!map.controls.contains(id) || !map.controls.at(id).enabled) return false;
        const Control& c = map.controls.at(id);
        const int x = (c.left + c.right) / 2, y = (c.top + c.bottom) / 2;
        const auto run = run_command(x_ + "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                     " sleep 0.15 mousedown 1 sleep 0.1 mouseup 1 sleep 0.2 mousemove 5 890");
        std::this_thread::sleep_for(300ms);
        return run.exit_code == 0;
    }
    // Rests the pointer on a control once it is there.
    bool hover(const std::string& id, std::chrono::seconds limit = 60s) {
        const auto map = wait_for([&](const UiMap& m) { return m.controls.contains(id); }, limit);
        if (!map.controls.contains(id)) return false;
        const Control& c = map.controls.at(id);
        return run_command(x_ + "xdotool mousemove " + std::to_string((c.left + c.right) / 2) + " " +
                           std::to_string((c.top + c.bottom) / 2)).exit_code == 0;
    }
    void type(const std::string& text) { run_command(x_ + "xdotool type --delay 40 " + shell_quote(text)); }
    // Resizes the window as a window manager would, and waits until the window has drawn itself at that size.
    bool resize(int width, int height) {
        const auto found = run_command(x_ + "xdotool search --name Winterhold");
        const std::string id = found.output.substr(0, found.output.find('\n'));
        if (found.exit_code != 0 || id.empty()) return false;
        run_command(x_ + "xdotool windowsize " + id + " " + std::to_string(width) + " " + std::to_string(height) + " windowmove " + id + " 0 0");
        const std::string size = std::to_string(width) + " " + std::to_string(height);
        if (!shows("window", size, 20s)) return false;
        std::this_thread::sleep_for(800ms);  // the fonts baked for the new size, and the frames after
        return true;
    }
    UiMap map() const { return read_map(map_); }
    // Whether the launcher's process ended by itself within the time.
    bool ended_within(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // The screen, or its top-left corner of the given size (where the window stands after resize).
    void screenshot(const std::string& name, int width = 0, int height = 0) {
        const auto file = std::filesystem::path(LARKSPIRE_ARTIFACTS) / name;
        std::filesystem::create_directories(file.parent_path());
        std::this_thread::sleep_for(400ms);
        const std::string crop = width > 0 ? " -crop " + std::to_string(width) + "x" + std::to_string(height) + "+0+0" : "";
        EXPECT_EQ(run_command(x_ + "import -window root" + crop + " " + shell_quote(file.string())).exit_code, 0) << name;
    }

private:
    std::string x_;
    std::filesystem::path map_;
    pid_t pid_ = -1;
};

// The demo realm's two sites served on their own ports, and a fake clean 1.10f folder beside them.
struct ServedDemo {
    explicit ServedDemo(const testing::TempFolder& folder)
        : live_port(testing::free_port()), test_port(testing::free_port()),
          demo(realm::make_demo_realm(folder / "realm", live_port, test_port)),
          live(demo ? demo->live_site : folder / "none", options(live_port)),
          ptr(demo ? demo->test_site : folder / "none", options(test_port)) {
        if (!demo) {
            error = demo.error();
            return;
        }
        const auto started = live.start(), other = ptr.start();
        const auto game = realm::make_fake_game(folder / "Diablo II");
        if (!started || !other || !game) error = "the demo realm could not be served";
    }
    bool ready() const { return error.empty(); }
    // The live realm installed from the fake clean 1.10f into folder/game with the command line, as a player
    // who installed before would have it; the command's output when it failed.
    testing::CommandResult install_with_cli(const testing::TempFolder& folder) const {
        return run_command("env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" +
                           live.address() + " " + shell_quote(LARKSPIRE_CLI) + " install --source " +
                           shell_quote((folder / "Diablo II").string()) + " --target " +
                           shell_quote((folder / "game").string()));
    }
    static realm::ServerOptions options(int port) {
        realm::ServerOptions o;
        o.port = port;
        return o;
    }

    int live_port, test_port;
    std::expected<realm::DemoRealm, std::string> demo;
    realm::RealmServer live, ptr;
    std::string error;
};

TEST(Screens, APlayerInstallsSetsTheVideoPlaysAndSendsLogs) {
    testing::VirtualDisplay display(200);
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    ServedDemo demo(folder);
    ASSERT_TRUE(demo.ready()) << demo.error;
    const auto& live = demo.live;
    const auto clean = folder / "Diablo II";

    const auto record = folder / "record.txt";
    const auto target = folder / "Winterhold game";
    Player player(display, folder, live.address(),
                  {"LOCALAPPDATA=" + (folder / "local").string(), "LARKSPIRE_PICK=" + clean.string() + ";" + target.string(),
                   "LARKSPIRE_TEST_GAME_RECORD=" + record.string(), "LARKSPIRE_TEST_GAME_UNTIL=" + (folder / "quit").string(),
                   "PATH=/usr/bin:/bin"});
    ASSERT_TRUE(player.started());

    // 1. The first start: nothing installed yet, and the tabs carry the realm list's names once the manifest came.
    ASSERT_TRUE(player.shows("status", "Not installed on this computer"));
    EXPECT_TRUE(player.shows("tab-0", "Winterhold", 20s));
    EXPECT_TRUE(player.shows("tab-1", "Winterhold PTR", 20s));
    player.screenshot("screens-1-first-start.png");
    // The chosen realm's tab is the one that stands out: brighter than the other, which recedes.
    const auto brightness = [&](const std::string& id) {
        const Control c = player.map().controls.at(id);
        const auto run = run_command("convert " + shell_quote(std::string(LARKSPIRE_ARTIFACTS) + "/screens-1-first-start.png") +
                                     " -crop " + std::to_string(c.right - c.left) + "x" + std::to_string(c.bottom - c.top) +
                                     "+" + std::to_string(c.left) + "+" + std::to_string(c.top) +
                                     " -colorspace gray -format '%[fx:mean]' info:");
        return std::atof(run.output.c_str());
    };
    EXPECT_GT(brightness("tab-0"), brightness("tab-1") + 0.1);

    // 2. Install: the clean 1.10f card picks the fake folder, the look says it is complete, the target is changed.
    ASSERT_TRUE(player.click("play"));
    ASSERT_TRUE(player.shows("screen", "install"));
    player.screenshot("screens-2-install-page.png");
    ASSERT_TRUE(player.click("way-1"));
    ASSERT_TRUE(player.click("change-target"));
    ASSERT_TRUE(player.shows("folder-look", "complete"));
    player.screenshot("screens-2-install-ready.png");
    ASSERT_TRUE(player.click("install"));

    // 3. Back home once the realm's copy is installed and checked.
    ASSERT_TRUE(player.shows("screen", "home", 120s));
    ASSERT_TRUE(player.shows("status", "Up to date", 120s));
    EXPECT_TRUE(std::filesystem::exists(target / "Patch_D2.mpq"));
    EXPECT_TRUE(std::filesystem::exists(clean / "Game.exe")) << "the clean 1.10f stays as it is";
    player.screenshot("screens-3-up-to-date.png");

    // 4. Video: vsync off, then Save; the player's own d2gl.ini takes the change.
    ASSERT_TRUE(player.click("options"));
    ASSERT_TRUE(player.click("menu-video"));
    ASSERT_TRUE(player.shows("screen", "video"));
    // The window choice is the Display's alone: no d2gl row beside it can say otherwise.
    const auto video = player.wait_for([](const UiMap& m) { return m.controls.contains("setting-Graphic-vsync"); }, 10s);
    for (const auto& [id, control] : video.controls)
        EXPECT_FALSE(id.starts_with("setting-Screen-fullscreen") || id.starts_with("setting-Screen-windowed") ||
                     id.starts_with("setting-Screen-window_"))
            << id;
    ASSERT_TRUE(player.click("setting-Graphic-vsync"));
    ASSERT_TRUE(player.click("save"));
    ASSERT_TRUE(player.shows("video-message", "Saved. The game reads these when it starts."));
    player.screenshot("screens-4-video-saved.png");
    const std::string own = testing::read_file(target / "settings" / "d2gl.ini");
    EXPECT_NE(own.find("vsync=false"), std::string::npos) << own;
    ASSERT_TRUE(player.click("back"));
    ASSERT_TRUE(player.shows("screen", "home"));

    // 5. Play: the stand-in game records how it was started and ends.
    std::filesystem::copy_file(LARKSPIRE_TEST_GAME, target / "Game.exe", std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(player.click("play"));
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) std::this_thread::sleep_for(100ms);
    const std::string started = testing::read_file(record);
    EXPECT_NE(started.find("argument: -w\nargument: -skiptobnet\n"), std::string::npos) << started;
    EXPECT_NE(started.find("folder: " + target.string()), std::string::npos) << started;

    // While it runs, Play and Check for updates wait for it: a second press would start a second game.
    ASSERT_TRUE(player.shows("status", "The game is running"));
    const auto running = player.map();
    EXPECT_FALSE(running.controls.at("play").enabled);
    EXPECT_FALSE(running.controls.at("check-for-updates").enabled);
    player.screenshot("screens-5-game-running.png");
    folder.write("quit", "");

    // 6. The check after the game closes puts the realm's Game.exe back. The status said "Up to date" before the
    // game too, so the file is waited for, not the status alone.
    for (int i = 0; i < 1200 && testing::read_file(target / "Game.exe").substr(0, 2) != "MZ"; ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(player.shows("status", "Up to date", 120s));
    EXPECT_EQ(testing::read_file(target / "Game.exe").substr(0, 2), "MZ");
    EXPECT_NE(testing::read_file(target / "Game.exe").find("demo game"), std::string::npos);
    player.screenshot("screens-6-after-the-game.png");

    // 6b. Verify every file, from the options menu: a file changed under its kept size and time (which the check
    // trusts) is read, found and repaired.
    const auto patch = target / "Patch_D2.mpq";
    const std::string patch_bytes = testing::read_file(patch);
    std::string rotten = patch_bytes;
    rotten[0] = static_cast<char>(rotten[0] ^ 0x20);
    const auto kept_time = std::filesystem::last_write_time(patch);
    testing::write_file(patch, rotten);
    std::filesystem::last_write_time(patch, kept_time);
    ASSERT_TRUE(player.click("options"));
    const auto menu = player.wait_for([](const UiMap& m) { return m.controls.contains("menu-verify"); }, 5s);
    ASSERT_TRUE(menu.controls.contains("menu-verify"));
    EXPECT_TRUE(menu.controls.at("menu-verify").enabled);
    player.screenshot("screens-6-options-menu.png");
    ASSERT_TRUE(player.click("menu-verify"));
    for (int i = 0; i < 600 && testing::read_file(patch) != patch_bytes; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(testing::read_file(patch) == patch_bytes) << "repaired";
    ASSERT_TRUE(player.shows("status", "Up to date", 60s));

    // 6c. A download speed limit from the same menu, kept in the realm's state file.
    ASSERT_TRUE(player.click("options"));
    ASSERT_TRUE(player.click("menu-limit"));
    const auto limits = player.wait_for([](const UiMap& m) { return m.controls.contains("limit-5"); }, 5s);
    ASSERT_TRUE(limits.controls.contains("limit-off"));
    player.screenshot("screens-6-speed-limit.png");
    ASSERT_TRUE(player.click("limit-5"));
    const auto saved_limit = [&] {  // the live realm's, whose page this is
        const auto settings = folder / "roaming/Larkspire 2" / site_folder_key(live.address()) / "settings.json";
        return parse_state(testing::read_file(settings)).download_limit;
    };
    for (int i = 0; i < 50 && saved_limit() != 5.0; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(saved_limit(), 5.0);
    ASSERT_TRUE(player.click("options"));
    EXPECT_TRUE(player.shows("limit", "5 MB/s")) << "the menu names the limit now set";
    player.screenshot("screens-6-speed-limit-set.png");
    ASSERT_TRUE(player.click("options"));

    // 7. Send logs: a note, Send, and the link the site gave.
    ASSERT_TRUE(player.click("options"));
    ASSERT_TRUE(player.click("menu-send-logs"));
    ASSERT_TRUE(player.shows("screen", "send-logs"));
    ASSERT_TRUE(player.click("logs-note"));
    player.type("The game froze in Act 2.");
    player.screenshot("screens-7-send-logs.png");
    ASSERT_TRUE(player.click("send"));
    const auto sent = player.wait_for([](const UiMap& m) { return m.controls.contains("copy-link"); });
    ASSERT_TRUE(sent.controls.contains("copy-link"));
    ASSERT_TRUE(player.shows("strip", "The logs were sent. Share the link with the realm's admins."));
    int stored = 0;
    for (const auto& entry : std::filesystem::directory_iterator(demo.demo->live_site / "logs")) {
        EXPECT_EQ(testing::read_file(entry.path()).substr(0, 2), "PK");
        ++stored;
    }
    EXPECT_EQ(stored, 1);
    player.screenshot("screens-7-logs-sent.png");

}

// Play under a Wine whose every regedit takes 8 s: the window shows the busy caption and keeps answering the
// pointer (the options menu opens) while Play's registry work runs on the realm's worker.
TEST(Screens, PlayUnderASlowWineLeavesTheWindowAnswering) {
    testing::VirtualDisplay display(230);
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    ServedDemo demo(folder);
    ASSERT_TRUE(demo.ready()) << demo.error;
    const auto installed = demo.install_with_cli(folder);
    ASSERT_EQ(installed.exit_code, 0) << installed.output;
    // A stand-in that notes each call and, as Wine does in a new prefix, takes 8 s over its first regedit; its
    // registry keeps nothing, so Play ends on the gateway file's advice.
    const auto calls = folder / "wine-calls.txt";
    folder.write("bin/wine", "#!/bin/sh\necho \"$1 $2\" >> " + shell_quote(calls.string()) +
                                 "\ncase \"$1\" in regedit) [ -e " + shell_quote((folder / "slept").string()) +
                                 " ] || { touch " + shell_quote((folder / "slept").string()) + "; sleep 8; };; esac\n");
    ::chmod((folder / "bin/wine").c_str(), 0755);
    std::filesystem::create_directories(folder / "prefix");
    Player player(display, folder, demo.live.address(),
                  {"PATH=" + (folder / "bin").string() + ":/usr/bin:/bin", "WINEPREFIX=" + (folder / "prefix").string()});
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.shows("status", "Up to date", 60s));

    ASSERT_TRUE(player.click("play"));
    EXPECT_TRUE(player.shows("status", "Starting the game", 5s));
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.click("options", 5s));
    const auto menu = player.wait_for([](const UiMap& m) { return m.controls.contains("menu-send-logs"); }, 5s);
    EXPECT_TRUE(menu.controls.contains("menu-send-logs")) << "the window answered the pointer";
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 7s);
    EXPECT_EQ(menu.values.at("status"), "Starting the game") << "Play's registry work was still under way";
    EXPECT_EQ(testing::read_file(calls), "regedit /E\n");
    player.screenshot("screens-play-under-slow-wine.png");

    // Play's work ends (how the stand-in's game then goes is not the point here), and the window says so.
    const auto after = player.wait_for(
        [](const UiMap& m) { return m.values.contains("status") && m.values.at("status") != "Starting the game"; }, 30s);
    EXPECT_NE(after.values.at("status"), "Starting the game") << testing::read_file(calls);
    EXPECT_NE(testing::read_file(calls).find("regedit /S"), std::string::npos);
}

// A realm "Winterhold" sending Game.exe, installed into folder/game by the command line's check; gives that check's
// command, or nothing when it failed.
std::string installed_by_the_command_line(const testing::TempFolder& folder, testing::RealmSite& site) {
    site.publish({.files = {{"Game.exe", "MZ"}}, .realm = "Winterhold"});
    const std::string cli = "env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" +
                            site.address() + " " + shell_quote(LARKSPIRE_CLI) + " check";
    std::filesystem::create_directories(folder / "game");
    return run_command(cli + " --game " + shell_quote((folder / "game").string())).exit_code == 0 ? cli : std::string();
}

// A slow update: Cancel on the busy button stops it at once with its sentence; closing the window during the next
// ends the launcher within moments; the next check asks only for the rest of the file.
TEST(Screens, CancelAndClosingTheWindowStopASlowUpdate) {
    testing::VirtualDisplay display(240);
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    testing::RealmSite site;
    ASSERT_TRUE(site.start());
    const std::string cli = installed_by_the_command_line(folder, site);
    ASSERT_FALSE(cli.empty());
    const std::string big = testing::pattern_bytes(6u << 20);
    site.publish({.files = {{"Game.exe", "MZ"}, {"d2data.mpq", big}}, .realm = "Winterhold"});
    site.server().set_faults({.slow_chunk = 300ms});
    const auto part = folder / "game/d2data.mpq.part";

    {
        Player player(display, folder, site.address());
        ASSERT_TRUE(player.started());
        // The busy button says how far the update is in bytes, how fast it comes and how long it has left.
        const auto counting = player.wait_for([](const UiMap& m) {
            return m.values.contains("busy-caption") && m.values.at("busy-caption").find(" MB/s · ") != std::string::npos;
        }, 30s);
        ASSERT_TRUE(counting.values.contains("busy-caption"));
        EXPECT_NE(counting.values.at("busy-caption").find(" of 6 MB · "), std::string::npos) << counting.values.at("busy-caption");
        player.screenshot("screens-update-bytes.png");
        // Under the pointer the busy button says what a press does.
        ASSERT_TRUE(player.hover("cancel", 30s));
        player.screenshot("screens-update-cancel-offered.png");
        ASSERT_TRUE(player.click("cancel", 30s));
        const auto clicked = std::chrono::steady_clock::now();
        EXPECT_TRUE(player.shows("status-hint", "Stopped. The next check goes on from where this one stopped.", 5s));
        EXPECT_LT(std::chrono::steady_clock::now() - clicked, 3s);
        EXPECT_EQ(player.map().values.at("status"), "The last check did not finish");
        player.screenshot("screens-update-cancelled.png");
        EXPECT_TRUE(std::filesystem::exists(part));

        ASSERT_TRUE(player.click("check-for-updates"));
        ASSERT_TRUE(player.wait_for([](const UiMap& m) { return m.controls.contains("cancel"); }, 10s).controls.contains("cancel"));
        ASSERT_TRUE(player.click("close"));
        EXPECT_TRUE(player.ended_within(3s)) << "closing the window stops the update";
    }
    ASSERT_TRUE(std::filesystem::exists(part));
    const auto kept = std::filesystem::file_size(part);
    site.server().set_faults({});
    ASSERT_EQ(run_command(cli).exit_code, 0);
    EXPECT_EQ(testing::read_file(folder / "game/d2data.mpq"), big);
    EXPECT_EQ(site.server().file_requests().back().range, "bytes=" + std::to_string(kept) + "-");
}

// A player who asked to be asked before large updates: the start-up check finds one above their threshold, says
// its size on the button and brings nothing down until they press it. The threshold is the options menu's.
TEST(Screens, AnUpdateAboveThePlayersThresholdWaitsForTheirClick) {
    testing::VirtualDisplay display(250);
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    testing::RealmSite site;
    ASSERT_TRUE(site.start());
    const std::string cli = installed_by_the_command_line(folder, site);
    ASSERT_FALSE(cli.empty());
    const auto settings = folder / "roaming/Larkspire 2" / site_folder_key(site.address()) / "settings.json";
    auto state = parse_state(testing::read_file(settings));
    state.ask_above = 1;  // MB
    testing::write_file(settings, state_text(state));
    const std::string big = testing::pattern_bytes(3u << 20);
    site.publish({.files = {{"Game.exe", "MZ"}, {"d2data.mpq", big}}, .realm = "Winterhold"});

    Player player(display, folder, site.address());
    ASSERT_TRUE(player.started());
    EXPECT_TRUE(player.shows("status-hint", "An update of 3 MB waits for you: press Update when you want it to come down.", 30s));
    EXPECT_TRUE(player.shows("check-for-updates", "Update: 3 MB"));
    EXPECT_FALSE(std::filesystem::exists(folder / "game/d2data.mpq"));
    player.screenshot("screens-update-waits.png");

    // The menu names the threshold and changes it.
    ASSERT_TRUE(player.click("options"));
    ASSERT_TRUE(player.click("menu-ask"));
    ASSERT_TRUE(player.click("ask-500"));
    for (int i = 0; i < 50 && parse_state(testing::read_file(settings)).ask_above != 500.0; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(parse_state(testing::read_file(settings)).ask_above, 500.0);
    ASSERT_TRUE(player.click("options"));
    EXPECT_TRUE(player.shows("ask", "500 MB"));
    ASSERT_TRUE(player.click("options"));

    ASSERT_TRUE(player.click("check-for-updates"));
    for (int i = 0; i < 200 && !std::filesystem::exists(folder / "game/d2data.mpq"); ++i) std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(testing::read_file(folder / "game/d2data.mpq") == big);
    EXPECT_TRUE(player.shows("status", "Up to date", 30s));
}

TEST(Screens, ALauncherThatKnowsNoSiteSaysSo) {
    testing::VirtualDisplay display(260);
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    Player player(display, folder, "");
    ASSERT_TRUE(player.started());
    EXPECT_TRUE(player.shows("screen", "launcher", 20s));
    EXPECT_TRUE(player.shows("launcher-title", "This launcher does not know its realm", 5s));
    player.screenshot("screens-launcher-without-a-site.png");
}

TEST(Screens, RealmTabsSwitchRealmsAndTheVideoPageAsksBeforeDroppingChanges) {
    testing::VirtualDisplay display(320);
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    ServedDemo demo(folder);
    ASSERT_TRUE(demo.ready()) << demo.error;
    const auto& live = demo.live;
    const auto clean = folder / "Diablo II";
    const auto installed = demo.install_with_cli(folder);
    ASSERT_EQ(installed.exit_code, 0) << installed.output;

    Player player(display, folder, live.address());
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.shows("status", "Up to date"));

    // The gear opens the options menu and closes it again.
    ASSERT_TRUE(player.click("options"));
    EXPECT_TRUE(player.wait_for([](const UiMap& m) { return m.controls.contains("menu-video"); }, 5s).controls.contains("menu-video"));
    ASSERT_TRUE(player.click("options"));
    EXPECT_FALSE(player.wait_for([](const UiMap& m) { return !m.controls.contains("menu-video"); }, 5s).controls.contains("menu-video"));

    // The video page: a change, then Back asks; Stay keeps the change, Leave drops it. (The install already wrote
    // its window choice into the player's own d2gl.ini.)
    const auto own = folder / "game" / "settings" / "d2gl.ini";
    const std::string before = testing::read_file(own);
    ASSERT_TRUE(player.click("options"));
    ASSERT_TRUE(player.click("menu-video"));
    ASSERT_TRUE(player.click("setting-Graphic-vsync"));
    ASSERT_TRUE(player.click("back"));
    ASSERT_TRUE(player.click("question-stay", 10s));
    EXPECT_TRUE(player.shows("screen", "video", 5s));
    ASSERT_TRUE(player.wait_for([](const UiMap& m) { return m.controls.contains("save") && m.controls.at("save").enabled; }, 5s)
                    .controls.at("save").enabled)
        << "the change is still there to save";
    ASSERT_TRUE(player.click("back"));
    player.screenshot("screens-video-leave-question.png");
    ASSERT_TRUE(player.click("question-leave", 10s));
    EXPECT_TRUE(player.shows("screen", "home", 10s));
    EXPECT_EQ(testing::read_file(own), before) << "nothing was saved";

    // The second tab is the test realm: choosing it shows its name in the title, and it is remembered.
    ASSERT_TRUE(player.click("tab-1"));
    const std::string x = "DISPLAY=" + display.name() + " ";
    bool titled = false;
    for (int i = 0; i < 100 && !titled; ++i) {
        titled = run_command(x + "xdotool search --name '^Winterhold PTR$'").exit_code == 0;
        if (!titled) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(titled);
    EXPECT_TRUE(player.shows("status", "Not installed on this computer"));
    player.screenshot("screens-test-realm-chosen.png");
}

TEST(Screens, APreviousLaunchersGameIsOfferedToCopyOrToPlayInPlace) {
    testing::VirtualDisplay display(380);
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    testing::publish_winter(folder);  // INSTALL waits for a site that answers
    realm::RealmServer server(folder / "site", {});
    ASSERT_TRUE(server.start());
    const auto previous = folder / "Old Realm Game";
    ASSERT_TRUE(realm::make_fake_game(previous));
    folder.write("roaming/Larkspire/" + previous_site_key(server.address()) + "/settings.txt",
                 "game_dir=" + previous.string() + "\nwindowed=1\n");

    Player player(display, folder, server.address());
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.click("play"));
    ASSERT_TRUE(player.shows("screen", "install"));
    const auto ways = player.wait_for([](const UiMap& m) { return m.controls.contains("way-3"); }, 10s);
    EXPECT_TRUE(ways.controls.contains("way-2")) << "copy my game";
    EXPECT_TRUE(ways.controls.contains("way-1")) << "a clean 1.10f";
    EXPECT_TRUE(ways.controls.contains("way-3")) << "play in place";
    EXPECT_FALSE(ways.controls.at("install").enabled) << "no way chosen yet";

    // Copying offers a new folder; playing in place needs none.
    ASSERT_TRUE(player.click("way-2"));
    EXPECT_TRUE(player.wait_for([](const UiMap& m) { return m.controls.contains("change-target"); }, 5s).controls.contains("change-target"));
    ASSERT_TRUE(player.click("way-3"));
    const auto in_place = player.wait_for([](const UiMap& m) { return !m.controls.contains("change-target"); }, 5s);
    EXPECT_FALSE(in_place.controls.contains("change-target"));
    EXPECT_TRUE(in_place.controls.at("install").enabled);
    player.screenshot("screens-install-previous-launcher.png");
    ASSERT_TRUE(player.click("nav-HOME"));
    EXPECT_TRUE(player.shows("screen", "home", 5s));
}

// Sitting idle on the home page, the window asks the site now and then; a changed file set shows as an update.
TEST(Screens, TheQuietPollSaysWhenAnUpdateIsOut) {
    testing::VirtualDisplay display(500);
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    ServedDemo demo(folder);
    ASSERT_TRUE(demo.ready()) << demo.error;
    const auto installed = demo.install_with_cli(folder);
    ASSERT_EQ(installed.exit_code, 0) << installed.output;

    Player player(display, folder, demo.live.address(), {"LARKSPIRE_TRAY_POLL=5"});
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.shows("status", "Up to date"));
    // Settled: the start's checks are done and the poll has seen the same files.
    std::this_thread::sleep_for(7s);
    ASSERT_TRUE(player.shows("status", "Up to date", 5s));
    // The realm publishes a new file set: its readme changed.
    const auto manifest_file = demo.demo->live_site / "manifest.json";
    auto manifest = nlohmann::json::parse(testing::read_file(manifest_file));
    bool changed = false;
    for (auto& file : manifest["files"])
        if (file["path"] == "RealmReadme.txt") file["sha256"] = std::string(64, 'a'), changed = true;
    ASSERT_TRUE(changed);
    folder.write(std::filesystem::relative(manifest_file, folder.path()).string(), manifest.dump());
    EXPECT_TRUE(player.shows("status", "An update is out", 30s));
    player.screenshot("screens-update-is-out.png");
}

// A first start while the realm's site is down: INSTALL cannot work, so it waits, disabled, with the reason
// above it, and comes back by itself once the site answers.
TEST(Screens, OnAFirstStartInstallWaitsForTheSite) {
    testing::VirtualDisplay display(160);
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    const int port = testing::free_port();
    const auto demo = realm::make_demo_realm(folder / "realm", port, testing::free_port());
    ASSERT_TRUE(demo) << demo.error();
    realm::RealmServer live(demo->live_site, ServedDemo::options(port));
    Player player(display, folder, "http://127.0.0.1:" + std::to_string(port), {"LARKSPIRE_TRAY_POLL=5"});
    ASSERT_TRUE(player.started());

    ASSERT_TRUE(player.shows("status", "Not installed on this computer"));
    UiMap map = player.wait_for([](const UiMap& m) {
        return m.values.contains("status-hint") && m.values.at("status-hint").ends_with("INSTALL comes back once it answers.");
    });
    EXPECT_TRUE(map.values["status-hint"].ends_with("INSTALL comes back once it answers.")) << map.values["status-hint"];
    ASSERT_TRUE(map.controls.contains("play"));
    EXPECT_FALSE(map.controls.at("play").enabled) << "INSTALL needs the site";
    player.screenshot("screens-first-start-site-down.png");

    // The site answers: INSTALL is back, and the check that follows clears the old failure.
    ASSERT_TRUE(live.start());
    map = player.wait_for([](const UiMap& m) {
        return m.controls.contains("play") && m.controls.at("play").enabled && m.values.contains("status-hint") &&
               m.values.at("status-hint").empty();
    }, 30s);
    ASSERT_TRUE(map.controls.contains("play"));
    EXPECT_TRUE(map.controls.at("play").enabled) << "the site answered";
    EXPECT_EQ(map.values["status-hint"], "");
    EXPECT_EQ(map.values["status"], "Not installed on this computer");
}

TEST(Screens, EveryPageFitsEveryWindowSize) {
    testing::VirtualDisplay display(440, "3840x2160");
    ASSERT_TRUE(display.ready());
    testing::TempFolder folder;
    ServedDemo demo(folder);
    ASSERT_TRUE(demo.ready()) << demo.error;
    const auto clean = folder / "Diablo II";
    const auto installed = demo.install_with_cli(folder);
    ASSERT_EQ(installed.exit_code, 0) << installed.output;
    // The test realm's name is longer than its tab, in the realm list and in its own manifest.
    const std::string long_name = "The Very Long Public Test Realm of Winterhold Forever";
    for (const auto& site : {demo.demo->live_site, demo.demo->test_site}) {
        auto manifest = nlohmann::json::parse(testing::read_file(site / "manifest.json"));
        if (site == demo.demo->test_site) manifest["realm"] = long_name;
        if (manifest.contains("realms"))
            for (auto& entry : manifest["realms"])
                if (entry.value("kind", "") != "live") entry["name"] = long_name;
        folder.write(std::filesystem::relative(site / "manifest.json", folder.path()).string(), manifest.dump());
    }
    // The player's own renderer settings with more rows than a small window shows.
    std::string own = "[Screen]\nwindowed=true\nwindow_size=1280,720\n";
    for (int i = 1; i <= 14; ++i) own += "option_" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    folder.write("game/settings/d2gl.ini", own);

    Player player(display, folder, demo.live.address(), {"LARKSPIRE_PICK=" + clean.string()});
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(player.shows("status", "Up to date"));

    const std::vector<std::pair<int, int>> sizes{{720, 405},   {1280, 720},  {1920, 1080}, {2560, 1440},
                                                 {3840, 2160}, {1280, 1024}, {2560, 800},  {736, 414}};
    struct Page {
        std::string name, screen;
        std::vector<std::string> clicks;  // from the home page at 1280x720
    };
    const std::vector<Page> pages{{"home", "home", {}},
                                  {"install", "install", {"options", "menu-install-again", "way-1"}},
                                  {"video", "video", {"options", "menu-video"}},
                                  {"send-logs", "send-logs", {"options", "menu-send-logs"}}};
    std::map<std::string, double> card_shape;
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        ASSERT_TRUE(player.resize(1280, 720));
        for (const auto& id : page.clicks) ASSERT_TRUE(player.click(id, 20s)) << id;
        ASSERT_TRUE(player.shows("screen", page.screen, 20s));
        if (page.name == "install") {
            ASSERT_TRUE(player.shows("folder-look", "complete"));
        }
        for (const auto& [width, height] : sizes) {
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            SCOPED_TRACE(size);
            ASSERT_TRUE(player.resize(width, height));
            const UiMap map = player.map();
            for (const auto& fault : layout_faults(map, width, height)) ADD_FAILURE() << fault;
            if (page.name == "home") {
                EXPECT_TRUE(map.values.at("tab-1").ends_with("…")) << map.values.at("tab-1");
                // A page a few pixels too tall takes them from its gaps instead of scrolling.
                if (width >= 736) {
                    EXPECT_EQ(map.values.at("home-scroll"), "0");
                }
            }
            player.screenshot("sizes/" + page.name + "-" + size + ".png", width, height);

            if (page.name == "home" && map.controls.contains("card-0")) {
                const Control& card = map.controls.at("card-0");
                card_shape[size] = static_cast<double>(card.bottom - card.top) / (card.right - card.left);
            }
            if (width == 720) {
                // The smallest window: the install page's body and the video list scroll, and say so with a bar.
                if (page.name == "install") {
                    // The folder's path loses its middle, never the folder's own name.
                    const std::string shown = map.values.contains("choose-another-shown") ? map.values.at("choose-another-shown") : "";
                    EXPECT_TRUE(shown.ends_with("…/Diablo II") || shown.ends_with("…\\Diablo II")) << shown;
                    EXPECT_NE(map.values.at("install-body-scroll"), "0");
                    EXPECT_TRUE(map.controls.contains("install-body-scrollbar"));
                    EXPECT_LT(map.controls.at("back").top, map.panels.at("page").bottom);
                }
                if (page.name == "video") {
                    EXPECT_TRUE(map.controls.contains("area-scrollbar"));
                }
            }
        }
        ASSERT_TRUE(player.resize(1280, 720));
        if (page.name != "home") {
            ASSERT_TRUE(player.click("nav-HOME"));
        }
        ASSERT_TRUE(player.shows("screen", "home", 20s));
    }
    // However often the window changes its size, the fonts hold the same styles (the pages' own, at one size each).
    const std::string styles = player.map().values["text-styles"];
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{800, 450}, {900, 506}, {1000, 562}, {1280, 720}})
        ASSERT_TRUE(player.resize(width, height));
    EXPECT_EQ(player.map().values["text-styles"], styles);
    // Taller or wider than 16:9, the cards keep the design's shape.
    ASSERT_TRUE(card_shape.contains("1280x720"));
    for (const auto& [size, shape] : card_shape) EXPECT_NEAR(shape, card_shape.at("1280x720"), 0.03) << size;
}

}  // namespace
}  // namespace larkspire
