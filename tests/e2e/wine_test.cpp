// The Windows programs as players get them, stamped and run under wine against a realm served here: the command
// line's check, install and Play (with a Windows stand-in game that reads what the real game reads from the
// registry), TLS trust through Schannel, and the window on a virtual display. Skipped where wine or the Windows
// build is missing.
#include <gtest/gtest.h>

#include <algorithm>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "realm/fake_game.h"
#include "platform/posix/wine.h"
#include "realm/server.h"
#include "realm/stamp.h"
#include "support/windows_build.h"
#include "support/run_command.h"
#include "support/signed_realm.h"
#include "support/ui_map.h"
#include "support/temp_folder.h"
#include "support/virtual_display.h"
#include "support/winter_realm.h"

namespace larkspire {
namespace {

namespace fs = std::filesystem;
using testing::run_command;
using testing::shell_quote;
using platform::posix::wine_path;

const fs::path windows_build = testing::windows_build();

class WineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (run_command("command -v wine").exit_code != 0) GTEST_SKIP() << "wine is not installed";
        if (const auto why = testing::without_windows_build("dist/larkspire-cli.exe"); !why.empty()) GTEST_SKIP() << why;
        // The prefix ./test prepares, unless the caller chose one.
        const char* chosen = std::getenv("WINEPREFIX");
        prefix_ = chosen ? chosen : (windows_build.parent_path() / "wine-prefix").string();
        environment_ = "env WINEPREFIX=" + shell_quote(prefix_) + " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' ";
    }

    // Publishes a realm with one file and serves it; the launcher's copy is stamped with its address.
    void serve_realm() {
        testing::publish_winter(folder);
        server.emplace(folder / "site", realm::ServerOptions{});
        ASSERT_TRUE(server->start());
    }

    fs::path stamped(const char* program, const std::string& site) {
        const auto copy = folder / "bin" / program;
        fs::create_directories(copy.parent_path());
        fs::copy_file(windows_build / "dist" / program, copy, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(realm::stamp_site(copy, site));
        return copy;
    }

    testing::CommandResult wine(const std::string& arguments, const std::string& extra_environment = "") {
        auto run = run_command(environment_ + extra_environment + " timeout 120 wine " + arguments + " </dev/null");
        std::erase(run.output, '\r');  // a Windows console program ends its lines with CR LF
        return run;
    }

    testing::TempFolder folder;
    std::optional<realm::RealmServer> server;
    std::string prefix_;
    std::string environment_;
};

TEST_F(WineTest, TheStampedCommandLineChecksInstallsAndPlaysWithTheRegistryTheGameReads) {
    serve_realm();
    const std::string cli = shell_quote(stamped("larkspire-cli.exe", server->address()).string());

    auto run = wine(cli + " site");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.output.starts_with(server->address() + "\n")) << run.output;

    // Install from a clean 1.10f folder into a folder of its own; the source is left as it was.
    ASSERT_TRUE(realm::make_fake_game(folder / "Diablo II"));
    const auto game = folder / "Winter game";
    run = wine(cli + " install --source " + shell_quote(wine_path(folder / "Diablo II")) + " --target " +
               shell_quote(wine_path(game)));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(testing::read_file(game / "Patch_D2.mpq"), testing::WINTER_PATCH);
    EXPECT_TRUE(fs::exists(game / "d2data.mpq"));
    EXPECT_FALSE(fs::exists(folder / "Diablo II/Patch_D2.mpq"));

    // The check finds nothing to bring; the realm's file taken away is brought back.
    fs::remove(game / "Patch_D2.mpq");
    run = wine(cli + " check");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.output.ends_with("\nUpdated 1 file (1 KB) from the realm.\n")) << run.output;

    // Play: the Windows stand-in game records what it read from the registry, then the check runs.
    fs::copy_file(windows_build / "tests/larkspire-test-game.exe", game / "Game.exe", fs::copy_options::overwrite_existing);
    run = wine(cli + " play --wait", "LARKSPIRE_TEST_GAME_RECORD=" + shell_quote(wine_path(folder / "record.txt")));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.output.starts_with("The game has closed.\n")) << run.output;
    EXPECT_TRUE(run.output.ends_with("\nUp to date. 1 file checked against the realm.\n")) << run.output;
    const std::string record = testing::read_file(folder / "record.txt");
    EXPECT_NE(record.find("argument: -3dfx\nargument: -direct\nargument: -txt\n"), std::string::npos) << record;
    EXPECT_NE(record.find("__COMPAT_LAYER: RunAsInvoker\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Render: 3\n"), std::string::npos) << record;
    EXPECT_NE(record.find("InstallPath: " + wine_path(game) + "\\\n"), std::string::npos) << record;
    EXPECT_NE(record.find("BNETIP: 127.0.0.1\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Gateways: 1001|01|127.0.0.1|0|Live realm\n"), std::string::npos) << record;
}

// A job refused before its first step takes nothing on under Windows either: an install refused for its target, and
// a check whose list the site refuses, leave every folder entry for entry as it was.
TEST_F(WineTest, ARefusedJobLeavesEveryFolderAsItWas) {
    serve_realm();
    const std::string cli = shell_quote(stamped("larkspire-cli.exe", server->address()).string());
    ASSERT_TRUE(realm::make_fake_game(folder / "Diablo II"));
    testing::write_file(folder / "full/mine.txt", "the player's");
    const auto entries = [](const fs::path& root) {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root)) found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    for (const fs::path& target : {folder / "Diablo II" / "realm", folder / "full"}) {
        SCOPED_TRACE(target.string());
        const auto clean = entries(folder / "Diablo II"), full = entries(folder / "full");
        const auto run = wine(cli + " install --source " + shell_quote(wine_path(folder / "Diablo II")) + " --target " +
                              shell_quote(wine_path(target)));
        EXPECT_NE(run.exit_code, 0) << run.output;
        EXPECT_EQ(entries(folder / "Diablo II"), clean);
        EXPECT_EQ(entries(folder / "full"), full);
    }
    // A check of a new folder whose list the site refuses takes nothing on either.
    fs::create_directories(folder / "fresh");
    testing::write_file(folder / "fresh/mine.txt", "the player's");
    const auto fresh = entries(folder / "fresh");
    server->set_faults({.status = 503});
    const auto run = wine(cli + " check --game " + shell_quote(wine_path(folder / "fresh")));
    EXPECT_NE(run.exit_code, 0) << run.output;
    EXPECT_EQ(entries(folder / "fresh"), fresh);
}

// A folder named with a letter outside the ANSI code page's ASCII part: the arguments arrive as the player typed
// them, and what is printed about the folder names it as it is.
TEST_F(WineTest, TheCommandLineTakesAndPrintsNamesOutsideAscii) {
    serve_realm();
    const std::string cli = shell_quote(stamped("larkspire-cli.exe", server->address()).string());
    const auto games = folder / "Spiele Zoë";
    ASSERT_TRUE(realm::make_fake_game(games / "Diablo II"));
    const std::string utf8 = "LC_ALL=C.UTF-8 ";
    auto run = wine(cli + " folder-check " + shell_quote(wine_path(games / "Diablo II")), utf8);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, "✔ A complete Diablo II 1.10f install.\n");

    run = wine(cli + " install --source " + shell_quote(wine_path(games / "Diablo II")) + " --target " +
                   shell_quote(wine_path(games / "Winter ë")),
               utf8);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(testing::read_file(games / "Winter ë/Patch_D2.mpq"), testing::WINTER_PATCH);
    run = wine(cli + " check --game " + shell_quote(wine_path(games / "Winter ë")), utf8);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    folder.write("Spiele Zoë/note.txt", "Zoë played in Spiele Zoë\n");
    run = wine(cli + " redact " + shell_quote(wine_path(games / "note.txt")), utf8);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, "Zoë played in Spiele Zoë\n");
}

// The game holds one of the files the realm changed (as it holds its archives): Windows refuses the replace with
// "access denied", and the check tells it as in use and stops before it replaces anything else.
TEST_F(WineTest, AFileTheGameHoldsEndsTheCheckAsInUse) {
    const auto publish = [&](const std::string& version) {
        folder.write("realm/Data/a.mpq", "a " + version);
        folder.write("realm/Data/b.mpq", "b " + version);
        realm::ManifestOptions options;
        options.realm = "Winter";
        options.address = "127.0.0.1";
        ASSERT_TRUE(realm::publish_folder(folder / "realm", folder / "site", options));
    };
    publish("one");
    server.emplace(folder / "site", realm::ServerOptions{});
    ASSERT_TRUE(server->start());
    const std::string cli = shell_quote(stamped("larkspire-cli.exe", server->address()).string());
    const auto game = folder / "held game";
    fs::create_directories(game);
    auto run = wine(cli + " check --game " + shell_quote(wine_path(game)));
    ASSERT_EQ(run.exit_code, 0) << run.output;

    const auto holder = folder / "bin/holder.exe";
    fs::copy_file(windows_build / "tests/larkspire-test-game.exe", holder);
    const pid_t held = testing::spawn_quietly(
        {"/usr/bin/env", "WINEPREFIX=" + prefix_, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=",
         "LARKSPIRE_TEST_GAME_RECORD=" + wine_path(folder / "held.txt"),
         "LARKSPIRE_TEST_GAME_HOLD=" + wine_path(game / "Data/a.mpq"),
         "LARKSPIRE_TEST_GAME_UNTIL=" + wine_path(folder / "let-go"), "wine", holder.string()},
        {});
    ASSERT_GT(held, 0);
    for (int i = 0; i < 200 && !fs::exists(folder / "held.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the record is written just before the hold

    publish("two");
    run = wine(cli + " check");
    folder.write("let-go", "");
    testing::kill_and_reap(held);
    EXPECT_EQ(run.exit_code, 7) << "a file in use: " << run.output;
    EXPECT_NE(run.output.find("is in use"), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with(" 0 of 2 files came down.\n")) << run.output;
    EXPECT_EQ(testing::read_file(game / "Data/b.mpq"), "b one") << "nothing is replaced while the game runs";

    run = wine(cli + " check");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(testing::read_file(game / "Data/a.mpq"), "a two");
}

// The attacks on a signed realm's list, against the Windows command line stamped with the realm's key.
TEST_F(WineTest, TheStampedCommandLineRefusesEachAttackOnASignedList) {
    testing::SignedRealm realm;
    const auto copy = folder / "bin/larkspire-cli.exe";
    fs::create_directories(copy.parent_path());
    fs::copy_file(windows_build / "dist/larkspire-cli.exe", copy);
    ASSERT_TRUE(realm::stamp_site(copy, realm.site, {public_key_of(realm.realm_key)}));
    const auto game = folder / "Signed game";
    fs::create_directories(game);
    testing::play_attacks(realm, game, [&](bool first) {
        return wine(shell_quote(copy.string()) + " check" +
                    (first ? " --game " + shell_quote(wine_path(game)) : std::string()));
    });
}

TEST_F(WineTest, SchannelTrustsOnlyTheBuiltInRoots) {
    // A site whose certificate (for localhost, as wine's check matches DNS names only) comes from a CA the
    // launcher does not carry. Wine's own Schannel checks nothing, so a refusal is the built-in roots at work.
    const auto pki = folder / "pki";
    fs::create_directories(pki);
    const auto made = run_command(
        "cd " + shell_quote(pki.string()) +
        " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Test-CA -keyout ca.key -out ca.pem"
        " && openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout site.key -out site.csr"
        " && printf 'subjectAltName=DNS:localhost\\n' > ext.cnf"
        " && openssl x509 -req -in site.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf"
        " -out site.pem && mkdir -p api/launcher/v2 && printf '{}' > api/launcher/v2/manifest");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    realm::RealmServer tls(pki, {.host = "127.0.0.1", .port = 0, .certificate = pki / "site.pem", .key = pki / "site.key"});
    const auto port = tls.start();
    ASSERT_TRUE(port) << port.error();
    const std::string site = "https://localhost:" + std::to_string(*port);

    // The server does answer a client that trusts the test CA.
    const auto curl = run_command("curl -sS --cacert " + shell_quote((pki / "ca.pem").string()) + " -o /dev/null -w '%{http_code}' " + site + "/");
    EXPECT_EQ(curl.exit_code, 0) << curl.output;

    const std::string cli = shell_quote(stamped("larkspire-cli.exe", site).string());
    const auto run = wine(cli + " manifest");
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.output.find("The secure connection to the site failed."), std::string::npos) << run.output;
}

TEST_F(WineTest, TheStampedWindowOpensWithTheRealmsTitleAndDrawsItsHomePage) {
    serve_realm();
    testing::VirtualDisplay display(40);
    ASSERT_TRUE(display.ready());
    const auto window = stamped("larkspire.exe", server->address());
    const std::string on_display = "DISPLAY=" + display.name() + " ";
    const pid_t launcher = testing::spawn_quietly(
        {"/usr/bin/env", "DISPLAY=" + display.name(),
         "WINEPREFIX=" + prefix_,
         "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", "wine", window.string()},
        {});
    ASSERT_GT(launcher, 0);
    // The title is the realm's name once the manifest has come.
    bool titled = false;
    for (int i = 0; i < 240 && !titled; ++i) {
        titled = run_command(on_display + "xdotool search --name '^Winter$'").exit_code == 0;
        if (!titled) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const fs::path artifacts = LARKSPIRE_ARTIFACTS;
    fs::create_directories(artifacts);
    const auto shot = artifacts / "wine-window.png";
    const auto taken = run_command(on_display + "import -window root " + shell_quote(shot.string()));
    testing::kill_and_reap(launcher);
    ASSERT_TRUE(titled) << "no window titled Winter";
    ASSERT_EQ(taken.exit_code, 0) << taken.output;
    // The home page, not an empty window: many colours on the screen.
    const auto colours = run_command("convert " + shell_quote(shot.string()) + " -format %k info:");
    EXPECT_GT(std::stoi(colours.output.empty() ? "0" : colours.output), 200) << colours.output;
}

// Play in the stamped window, then the game ends: the window is back at once (not when the window's idle wait
// happens to end, up to a minute later) and the check after the game runs.
TEST_F(WineTest, TheWindowIsBackAtOnceWhenTheGameEnds) {
    serve_realm();
    const std::string cli = shell_quote(stamped("larkspire-cli.exe", server->address()).string());
    ASSERT_TRUE(realm::make_fake_game(folder / "Diablo II"));
    const auto game = folder / "Winter game";
    auto run = wine(cli + " install --source " + shell_quote(wine_path(folder / "Diablo II")) + " --target " +
                    shell_quote(wine_path(game)));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    fs::copy_file(windows_build / "tests/larkspire-test-game.exe", game / "Game.exe", fs::copy_options::overwrite_existing);

    testing::VirtualDisplay display(60);
    ASSERT_TRUE(display.ready());
    const std::string x = "DISPLAY=" + display.name() + " ";
    const auto map = folder / "ui-map.txt";
    const pid_t launcher = testing::spawn_quietly(
        {"/usr/bin/env", "DISPLAY=" + display.name(), "WINEPREFIX=" + prefix_, "WINEDEBUG=-all",
         "WINEDLLOVERRIDES=mscoree,mshtml=", "LARKSPIRE_UI_MAP=" + wine_path(map),
         "LARKSPIRE_TEST_GAME_RECORD=" + wine_path(folder / "record.txt"),
         "LARKSPIRE_TEST_GAME_UNTIL=" + wine_path(folder / "game-ends"), "wine",
         stamped("larkspire.exe", server->address()).string()},
        {});
    ASSERT_GT(launcher, 0);
    const auto wait_for = [](const std::function<bool()>& condition, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    };
    const auto visible = [&] { return run_command(x + "xdotool search --onlyvisible --name '^Winter$'").exit_code == 0; };
    const auto play_ready = [&] {
        const auto controls = testing::read_map(map);
        return controls.controls.contains("play") && controls.controls.at("play").enabled &&
               controls.values.contains("status") && controls.values.at("status").starts_with("Up to date");
    };
    const bool ready = wait_for([&] { return visible() && play_ready(); }, std::chrono::seconds(90));
    std::string where;
    if (ready) {
        const auto geometry = run_command(x + "xdotool search --onlyvisible --name '^Winter$' getwindowgeometry --shell");
        int left = 0, top = 0;
        std::istringstream lines(geometry.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("X=")) left = std::stoi(line.substr(2));
            if (line.starts_with("Y=")) top = std::stoi(line.substr(2));
        }
        const testing::Control play = testing::read_map(map).controls.at("play");
        where = std::to_string(left + (play.left + play.right) / 2) + " " + std::to_string(top + (play.top + play.bottom) / 2);
        run_command(x + "xdotool mousemove " + where + " sleep 0.2 mousedown 1 sleep 0.1 mouseup 1");
    }
    const bool started = ready && wait_for([&] { return fs::exists(folder / "record.txt") && !visible(); },
                                           std::chrono::seconds(30));
    folder.write("game-ends", "");
    const auto ended = std::chrono::steady_clock::now();
    const bool back = started && wait_for(visible, std::chrono::seconds(30));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ended);
    const bool checked = back && wait_for([&] {
        const auto values = testing::read_map(map).values;
        return values.contains("status") && values.at("status").starts_with("Up to date") &&
               values.contains("progress") == false;
    }, std::chrono::seconds(30));
    testing::kill_and_reap(launcher);
    ASSERT_TRUE(ready) << "the window never offered Play";
    ASSERT_TRUE(started) << "Play at " << where << " did not start the game and hide the window";
    ASSERT_TRUE(back) << "the window did not come back";
    // The idle wait is a minute: a window back within a few seconds was woken by the game's end.
    EXPECT_LT(waited.count(), 10'000) << "the window came back " << waited.count() << " ms after the game ended";
    EXPECT_TRUE(checked) << "the check after the game did not run";
}

// A display set to 125% and 150% (Wine's LogPixels 120 and 144): the window opens that much larger, its text with
// it, and the screenshots show the home page filling it. Each scale runs in a prefix of its own (the registry
// copied, the C: drive shared), so the other tests' windows keep 100%.
TEST_F(WineTest, TheWindowFollowsTheDisplaysScale) {
    serve_realm();
    const auto window = stamped("larkspire.exe", server->address());
    const fs::path artifacts = LARKSPIRE_ARTIFACTS;
    fs::create_directories(artifacts);
    for (const auto& [percent, dpi] : {std::pair{100, 96}, {125, 120}, {150, 144}}) {
        const auto prefix = folder / ("prefix-" + std::to_string(percent));
        fs::create_directories(prefix);
        fs::copy(fs::path(prefix_) / "dosdevices", prefix / "dosdevices", fs::copy_options::copy_symlinks);
        fs::copy_file(fs::path(prefix_) / ".update-timestamp", prefix / ".update-timestamp");
        fs::create_directory_symlink(fs::path(prefix_) / "drive_c", prefix / "drive_c");
        char value[16];
        std::snprintf(value, sizeof value, "%08x", dpi);
        for (const char* file : {"system.reg", "user.reg", "userdef.reg"}) {
            std::string text = testing::read_file(fs::path(prefix_) / file);
            for (auto at = text.find("\"LogPixels\"=dword:"); at != std::string::npos;
                 at = text.find("\"LogPixels\"=dword:", at + 1))
                text.replace(at + 18, 8, value);
            std::ofstream(prefix / file, std::ios::binary) << text;
        }
        testing::VirtualDisplay display(70, "2560x1440");
        ASSERT_TRUE(display.ready());
        const auto map = folder / ("map-" + std::to_string(percent) + ".txt");
        const pid_t launcher = testing::spawn_quietly(
            {"/usr/bin/env", "DISPLAY=" + display.name(), "WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all",
             "WINEDLLOVERRIDES=mscoree,mshtml=", "LARKSPIRE_UI_MAP=" + wine_path(map), "wine", window.string()},
            {});
        ASSERT_GT(launcher, 0);
        const std::string size =
            std::to_string(1280 * percent / 100) + " " + std::to_string(720 * percent / 100);
        testing::UiMap shown;
        for (int i = 0; i < 240; ++i) {
            shown = testing::read_map(map);
            if (shown.values["window"] == size && shown.values["status"] == "Not installed on this computer") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto shot = artifacts / ("wine-window-" + std::to_string(percent) + ".png");
        const auto taken = run_command("DISPLAY=" + display.name() + " import -window root -crop " +
                                       std::to_string(1280 * percent / 100) + "x" + std::to_string(720 * percent / 100) +
                                       "+0+0 " + shell_quote(shot.string()));
        testing::kill_and_reap(launcher);
        run_command("env WINEPREFIX=" + shell_quote(prefix.string()) + " wineserver -k");
        EXPECT_EQ(shown.values["window"], size) << percent << "%";
        EXPECT_EQ(shown.values["smallest-text"], std::to_string(12 * percent / 100)) << percent << "%";
        EXPECT_EQ(taken.exit_code, 0) << taken.output;
    }
}

// What a player downloads runs on its own: the window without a console, and nothing imported but Windows' own
// libraries (no C++ runtime, pthread, zlib, curl or GLFW library beside it).
TEST(WindowsBuild, TheProgramsImportOnlySystemLibraries) {
    if (const auto why = testing::without_windows_build("dist/larkspire.exe"); !why.empty()) GTEST_SKIP() << why;
    const std::set<std::string> system = {"advapi32.dll", "bcrypt.dll", "crypt32.dll", "gdi32.dll", "kernel32.dll",
                                          "msvcrt.dll", "ole32.dll", "opengl32.dll", "shell32.dll", "user32.dll",
                                          "ws2_32.dll", "version.dll", "comctl32.dll", "uuid.dll", "shlwapi.dll"};
    for (const auto& [program, subsystem] :
         {std::pair{"larkspire.exe", "00000002\t(Windows GUI)"}, {"larkspire-cli.exe", "00000003\t(Windows CUI)"}}) {
        const auto dump = run_command("x86_64-w64-mingw32-objdump -p " + shell_quote((windows_build / "dist" / program).string()));
        ASSERT_EQ(dump.exit_code, 0) << dump.output;
        EXPECT_NE(dump.output.find(std::string("Subsystem\t\t") + subsystem), std::string::npos) << program;
        std::size_t at = 0;
        int imports = 0;
        while ((at = dump.output.find("DLL Name: ", at)) != std::string::npos) {
            at += 10;
            std::string name = dump.output.substr(at, dump.output.find('\n', at) - at);
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_TRUE(system.contains(name)) << program << " imports " << name;
            ++imports;
        }
        EXPECT_GT(imports, 0) << program;
    }
}

}  // namespace
}  // namespace larkspire
