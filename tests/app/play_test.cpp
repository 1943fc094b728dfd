#include "app/play/launch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/files/launcher_files.h"
#include "core/names.h"
#include "core/play.h"
#include "core/regfile.h"
#include "support/test_system.h"
#include "support/events.h"
#include "support/fake_platform.h"
#include "support/temp_folder.h"

namespace larkspire {

void PrintTo(const Notice& notice, std::ostream* out) { *out << "{tone " << int(static_cast<std::uint8_t>(notice.tone)) << ", \"" << notice.text << "\"}"; }

namespace {

using platform::Hive;
using platform::RegistryData;
using testing::TempFolder;

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Manifest manifest;
        manifest.address = " play.example ";
        manifest.start = {"Game.exe", "-direct"};
        status->update([&](StatusData& data) {
            data.manifest = std::make_shared<const Manifest>(manifest);
            data.state.game_dir = utf8_of(game.path());
            data.state.installed = true;
            data.state.played = false;
            data.verified_fingerprint = std::string(64, 'f');
        });
    }

    PlayWindow press() {
        PlayWindow window;
        window.gateway_file_link = "stale";
        platform::System system = testing::test_system();
        system.processes = &starter;
        system.registries = &registries;
        PlaySeams seams{.system = system, .watch = {}, .window = 0};
        seams.watch = [this](TrayWatch watch) { watches.push_back(std::move(watch)); };
        play(window, {status, launcher.path(), [this] { ++repaints; }, "Winter", false, "https://winter.example"}, seams);
        return window;
    }

    std::vector<std::string> gateways() {
        const auto value = registry.read_value(Hive::CurrentUser, GATEWAY_KEY, GATEWAY_VALUE);
        return value && *value ? multi_sz_lines((*value)->bytes) : std::vector<std::string>{};
    }
    std::optional<RegistryData> value(std::string_view key, std::string_view name) {
        return registry.read_value(Hive::CurrentUser, key, name).value_or(std::nullopt);
    }
    void set_gateways(const std::vector<std::string>& lines) {
        (void)registry.write_value(Hive::CurrentUser, GATEWAY_KEY, GATEWAY_VALUE, {REG_MULTI_SZ_TYPE, multi_sz_bytes(lines)});
    }

    TempFolder game, launcher;
    std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    testing::FakeRegistry registry;
    testing::FakeRegistries registries{registry};
    testing::RecordingStarter starter;
    std::vector<TrayWatch> watches;
    int repaints = 0;
};

TEST_F(PlayTest, TheFirstPlayWritesTheFourValuesStartsTheGameAndHandsItToTheWatcher) {
    const PlayWindow window = press();
    EXPECT_EQ(window.notice, std::nullopt);
    EXPECT_EQ(window.gateway_file_link, std::nullopt);
    EXPECT_EQ(value(VIDEO_KEY, "Render"), (RegistryData{REG_DWORD_TYPE, std::string("\x03\0\0\0", 4)}));
    std::string install_path = utf8_of(game.path()) + "\\";
    std::replace(install_path.begin(), install_path.end(), '/', '\\');
    EXPECT_EQ(reg_string_text(value(DIABLO_KEY, "InstallPath")->bytes), install_path);
    EXPECT_EQ(reg_string_text(value(DIABLO_KEY, "BNETIP")->bytes), "play.example");
    EXPECT_EQ(gateways(), (std::vector<std::string>{"1001", "01", "play.example", "0", "Winter"}));

    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].program, game.path() / "Game.exe");
    EXPECT_EQ(starter.started[0].arguments, (std::vector<std::string>{"-3dfx", "-direct"}));
    EXPECT_EQ(starter.started[0].folder, game.path());

    EXPECT_EQ(read_state(launcher.path(), testing::disk()).played, true);
    EXPECT_TRUE(status->snapshot().game_running);
    ASSERT_EQ(watches.size(), 1u);
    EXPECT_EQ(watches[0].realm_name, "Winter");
    EXPECT_EQ(watches[0].start_fingerprint, std::string(64, 'f'));
    EXPECT_EQ(watches[0].site, "https://winter.example");

    const int before = repaints;
    watches[0].game_closed();
    EXPECT_FALSE(status->snapshot().game_running);
    EXPECT_EQ(testing::events_of<CheckNow>(*status), 1u);
    EXPECT_GT(repaints, before);

    const int writes = registry.writes;
    press();
    EXPECT_EQ(registry.writes, writes) << "a second Play finds every value in place";

    // A game Wine could not run: no check, and the sentence says what to install.
    ASSERT_EQ(watches.size(), 2u);
    (void)status->take_events();
    watches[1].game_failed({platform::ERROR_WRONG_MACHINE, "Wine here cannot run 32-bit programs."});
    EXPECT_FALSE(status->snapshot().game_running);
    EXPECT_EQ(testing::events_of<CheckNow>(*status), 0u);
    EXPECT_EQ(status->snapshot().outcome.tone, Tone::Failed);
    EXPECT_TRUE(status->snapshot().outcome.text.starts_with(
        "The game did not start: it is a 32-bit program, and Wine here cannot run those."))
        << status->snapshot().outcome.text;
}

TEST_F(PlayTest, RenderIsOverwrittenUnlessItAlreadyReadsThree) {
    ASSERT_TRUE(registry.create_key(Hive::CurrentUser, VIDEO_KEY));
    (void)registry.write_value(Hive::CurrentUser, VIDEO_KEY, "Render", {REG_SZ_TYPE, reg_string_data("3")});
    press();
    EXPECT_EQ(value(VIDEO_KEY, "Render"), (RegistryData{REG_DWORD_TYPE, std::string("\x03\0\0\0", 4)}));

    const RegistryData big_endian{REG_DWORD_BIG_ENDIAN_TYPE, std::string("\0\0\0\x03", 4)};
    (void)registry.write_value(Hive::CurrentUser, VIDEO_KEY, "Render", big_endian);
    press();
    EXPECT_EQ(value(VIDEO_KEY, "Render"), big_endian);
}

TEST_F(PlayTest, RefusedRegistryWritesGiveAdviceByWhereTheGatewayListHasTheRealm) {
    const std::string refused =
        "Windows would not let the launcher write the renderer, the install path and the realm's address to the "
        "registry.";
    registry.refuse_writes = {"Render", "InstallPath", "BNETIP"};
    set_gateways({"1001", "02", "a.example", "0", "A", "PLAY.example", "0", "Ours"});
    EXPECT_EQ(press().notice, (Notice{Tone::Plain, refused + " If the game stops at once, send logs."}));
    EXPECT_EQ(starter.started.size(), 1u);

    set_gateways({"1001", "01", "a.example", "0", "A", "PLAY.example", "0", "Ours"});
    registry.refuse_writes.insert(std::string(GATEWAY_VALUE));
    EXPECT_EQ(press().notice,
              (Notice{Tone::Plain, "Windows would not let the launcher write the renderer, the install path, the realm's address "
                         "and the gateway list to the registry. On the game's main menu, press the gateway button "
                         "under Battle.net and pick \"Ours\"."}));
    EXPECT_EQ(starter.started.size(), 2u);

    registry = testing::FakeRegistry{};
    registry.refuse_keys = {ascii_lower(VIDEO_KEY), ascii_lower(DIABLO_KEY), ascii_lower(GATEWAY_KEY)};
    const PlayWindow window = press();
    EXPECT_EQ(window.notice,
              (Notice{Tone::Failed, "Windows would not let the launcher write the renderer, the install path, the realm's "
                         "address and the gateway list to the registry. The game does not know the realm yet. Open "
                         "the gateway file once (Windows asks you to confirm), then press Play again."}));
    EXPECT_EQ(window.gateway_file_link, "https://winter.example/client-pack/gateway.reg");
    EXPECT_EQ(starter.started.size(), 2u) << "the game is not started";

    // A realm whose lists are signed: the file is made here, from the list's address, keeping the player's gateways.
    registry = testing::FakeRegistry{};
    set_gateways({"1001", "00", "a.example", "0", "A"});
    registry.refuse_writes = {"Render", "InstallPath", "BNETIP", std::string(GATEWAY_VALUE)};
    PlayWindow signed_window;
    platform::System system = testing::test_system();
    system.processes = &starter;
    system.registries = &registries;
    PlaySeams seams{system, {}, 0};
    PlayRealm realm{status, launcher.path(), {}, "Winter", false, "https://winter.example"};
    realm.signed_lists = true;
    play(signed_window, realm, seams);
    EXPECT_EQ(signed_window.notice->tone, Tone::Failed);
    EXPECT_EQ(signed_window.gateway_file_link, utf8_of(launcher / "gateway.reg"));
    const auto keys = parse_reg_file(testing::read_file(launcher / "gateway.reg"));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].path, "HKEY_CURRENT_USER\\Software\\Battle.net\\Configuration");
    ASSERT_EQ(keys[0].values.size(), 1u);
    EXPECT_EQ(multi_sz_lines(keys[0].values[0].data),
              (std::vector<std::string>{"1001", "02", "a.example", "0", "A", "play.example", "0", "Winter"}));
    EXPECT_EQ(starter.started.size(), 2u) << "the game is not started";

    // Through Wine, it is Wine's registry, and the file goes into the prefix.
    starter.wine = true;
    EXPECT_EQ(press().notice,
              (Notice{Tone::Failed, "Wine would not let the launcher write the renderer, the install path, the realm's "
                                    "address and the gateway list to the registry. The game does not know the realm "
                                    "yet. Import the gateway file into your Wine prefix once (wine regedit "
                                    "gateway.reg), then press Play again."}));
}

TEST_F(PlayTest, AddsTheRealmAsAFourthGatewayKeepingTheOthersAsTheyWere) {
    set_gateways({"1001", "00", " a.example", "0", "A ", "b.example", "-1", "B", "c.example", "8", "C"});
    press();
    EXPECT_EQ(gateways(), (std::vector<std::string>{"1001", "04", " a.example", "0", "A ", "b.example", "-1", "B",
                                                    "c.example", "8", "C", "play.example", "0", "Winter"}));
}

TEST_F(PlayTest, TellsWhyTheGameDidNotStart) {
    const std::pair<platform::StartError, std::string> cases[] = {
        {{{193, {}}, false}, "The game did not start: it isn't a program this Windows can run (code 193)."},
        {{{216, {}}, false}, "The game did not start: it isn't a program this Windows can run (code 216)."},
        {{{87, {}}, false}, "The game did not start (Windows said 87)."},
        {{{1223, {}}, true}, "The game did not start (Windows said 1223)."},
        {{{0, {}}, false}, "The game did not start (Windows said 0)."},
    };
    for (const auto& [error, text] : cases) {
        starter.fail = error;
        EXPECT_EQ(press().notice, (Notice{Tone::Failed, text}));
    }
    EXPECT_EQ(read_state(launcher.path(), testing::disk()).played, std::nullopt) << "nothing was played";
    EXPECT_TRUE(watches.empty());

    status->update([](StatusData& data) { data.manifest.reset(); });
    EXPECT_EQ(press().notice, (Notice{Tone::Failed, "The realm has not answered yet, and the launcher has never heard from it, so "
                                         "it does not know how to start the game."}));
}

// What Wine lacks, known before the game starts: a prefix it cannot use or a 32-bit part it has not is said
// before the registry (in that prefix) is touched; without Wine the values still go where a player can import them.
TEST_F(PlayTest, WhatWineLacksIsSaidBeforeTheGameStarts) {
    starter.wine = true;
    const std::pair<platform::SystemError, std::string> refused[] = {
        {{platform::ERROR_WINE_PREFIX, "/home/ann/pfx is a file, not a folder"},
         "The game did not start: Wine cannot use the prefix WINEPREFIX names: /home/ann/pfx is a file, not a folder. "
         "Set WINEPREFIX to a folder of yours, or unset it for ~/.wine, then press Play again."},
        {{platform::ERROR_WRONG_MACHINE, "Wine here cannot run 32-bit programs."}, wine_failure_text({platform::ERROR_WRONG_MACHINE, ""})},
    };
    for (const auto& [error, text] : refused) {
        starter.refuse = error;
        EXPECT_EQ(press().notice, (Notice{Tone::Failed, text}));
        EXPECT_FALSE(value(DIABLO_KEY, "BNETIP")) << text;
        EXPECT_TRUE(starter.started.empty()) << text;
    }
    // No Wine at all: the values are written, and the start says what to install.
    starter.refuse = platform::SystemError{platform::ERROR_WINE_MISSING, "wine wine32:i386"};
    starter.fail = platform::StartError{*starter.refuse, false};
    EXPECT_EQ(press().notice,
              (Notice{Tone::Failed, "The game did not start: it is a Windows program, and Wine, which runs it here, is not "
                                    "installed (no wine on PATH). Install Wine (on Debian and Ubuntu, as root: dpkg "
                                    "--add-architecture i386 && apt-get update && apt-get install wine wine32:i386), then "
                                    "press Play again."}));
    EXPECT_TRUE(value(DIABLO_KEY, "BNETIP"));
    EXPECT_TRUE(watches.empty());
}

// A folder stored with separators at its end (by an older build) still gives InstallPath one separator.
TEST_F(PlayTest, InstallPathEndsWithOneSeparator) {
    status->update([&](StatusData& data) { data.state.game_dir = utf8_of(game.path()) + "//"; });
    press();
    std::string install_path = utf8_of(game.path()) + "\\";
    std::replace(install_path.begin(), install_path.end(), '/', '\\');
    EXPECT_EQ(reg_string_text(value(DIABLO_KEY, "InstallPath")->bytes), install_path);
}

TEST_F(PlayTest, AWindowedPlayerGetsMinusWUnlessARendererWrapperIsThere) {
    status->update([](StatusData& data) { data.state.windowed = true; });
    press();
    EXPECT_EQ(starter.started.back().arguments, (std::vector<std::string>{"-3dfx", "-direct", "-w"}));
    game.write("GLIDE3X.DLL", "wrapper");
    press();
    EXPECT_EQ(starter.started.back().arguments, (std::vector<std::string>{"-3dfx", "-direct"}));
}

TEST_F(PlayTest, InPlaceTheCompatibilitySettingsOfBothHivesAreNamed) {
    status->update([](StatusData& data) {
        data.state.in_place = true;
        Manifest changed = *data.manifest;
        changed.start.exe = "Diablo II.exe";
        data.manifest = std::make_shared<const Manifest>(changed);
    });
    const std::string exe = utf8_of(game.path() / "Game.exe");
    ASSERT_TRUE(registry.create_key(Hive::CurrentUser, LAYERS_KEY));
    ASSERT_TRUE(registry.create_key(Hive::LocalMachine, LAYERS_KEY));
    (void)registry.write_value(Hive::CurrentUser, LAYERS_KEY, ascii_lower(exe), {REG_SZ_TYPE, reg_string_data("~ RUNASADMIN")});
    (void)registry.write_value(Hive::LocalMachine, LAYERS_KEY, exe, {REG_SZ_TYPE, reg_string_data("$ WINXPSP3")});
    EXPECT_EQ(press().notice,
              (Notice{Tone::Plain, "Windows runs the game with compatibility settings (Run this program as an administrator, "
                         "Windows XP (Service Pack 3) compatibility mode). If it crashes, untick them on the "
                         "Compatibility tab of Game.exe's and Diablo II.exe's Properties."}));
    EXPECT_EQ(starter.started.size(), 1u);

    // A realm that starts Game.exe: each setting once, and the program named once.
    status->update([](StatusData& data) {
        Manifest changed = *data.manifest;
        changed.start.exe = "GAME.EXE";
        data.manifest = std::make_shared<const Manifest>(changed);
    });
    EXPECT_EQ(press().notice,
              (Notice{Tone::Plain, "Windows runs the game with compatibility settings (Run this program as an administrator, "
                         "Windows XP (Service Pack 3) compatibility mode). If it crashes, untick them on the "
                         "Compatibility tab of Game.exe's Properties."}));
}

// Windows keeps the names with backslashes; a program in a subfolder is joined with "/" here.
TEST_F(PlayTest, CompatibilityNamesMatchWhateverTheSeparatorsAndAsciiCase) {
    std::string stored = utf8_of(game.path()) + "\\PLUGY\\plugy.EXE";
    for (char& c : stored)
        if (c == '/') c = '\\';
    ASSERT_TRUE(registry.create_key(Hive::CurrentUser, LAYERS_KEY));
    (void)registry.write_value(Hive::CurrentUser, LAYERS_KEY, stored, {REG_SZ_TYPE, reg_string_data("~ RUNASADMIN")});
    EXPECT_EQ(compatibility_settings(registry, game.path(), {"plugy/PlugY.exe"}),
              (std::vector<std::string>{"Run this program as an administrator"}));
    EXPECT_EQ(compatibility_settings(registry, game.path(), {"PlugY.exe"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace larkspire
