// Play on Linux through Wine: the launcher writes the realm's values into the prefix the game runs in, through
// Wine's own Registry Editor, and starts the Windows stand-in game there, which records what it reads. Skipped
// where wine or the Windows build is missing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/regfile.h"
#include "core/text.h"
#include "platform/posix/wine.h"
#include "realm/server.h"
#include "support/windows_build.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "support/winter_realm.h"

namespace larkspire {
namespace {

namespace fs = std::filesystem;
using testing::run_command;
using testing::shell_quote;
using platform::posix::wine_path;

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The `env …` start of a command run as the player: Wine as the player has it, behind a stand-in on PATH that
// notes each call in wine-calls.txt, with its prefix in the folder; the stand-in game records into record.txt.
std::string player_with_wine(const testing::TempFolder& folder, std::string_view real_wine, const std::string& site) {
    folder.write("bin/wine", "#!/bin/sh\necho \"$*\" >> " + shell_quote((folder / "wine-calls.txt").string()) +
                                 "\nexec " + shell_quote(std::string(real_wine)) + " \"$@\"\n");
    ::chmod((folder / "bin/wine").c_str(), 0755);
    return "env PATH=" + shell_quote((folder / "bin").string() + ":" + std::getenv("PATH")) + " WINEPREFIX=" +
           shell_quote((folder / "prefix").string()) + " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' APPDATA=" +
           shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" + site +
           " LARKSPIRE_TEST_GAME_RECORD=" + shell_quote(wine_path(folder / "record.txt")) + " ";
}

TEST(WinePlay, TheGameReadsTheRealmFromThePrefixItRunsInAndASecondPlayWritesNothing) {
    const auto found = run_command("command -v wine");
    if (found.exit_code != 0) GTEST_SKIP() << "wine is not installed";
    const fs::path stand_in = testing::windows_build() / "tests/larkspire-test-game.exe";
    if (const auto why = testing::without_windows_build("tests/larkspire-test-game.exe"); !why.empty()) GTEST_SKIP() << why;

    testing::TempFolder folder;
    testing::publish_winter(folder);
    realm::RealmServer server(folder / "site", {});
    ASSERT_TRUE(server.start());

    const fs::path prefix = folder / "prefix";
    const std::string environment = player_with_wine(folder, trim(found.output), server.address());

    // The prefix, made here, with a gateway list of the player's own that must keep its entry.
    auto run = run_command(environment + "timeout 300 wine reg add 'HKCU\\Software\\Battle.net\\Configuration' /v " +
                           "'Diablo II Battle.net Gateways' /t REG_MULTI_SZ /d " +
                           "'1001\\001\\0other.example\\0-1\\0Other realm' /f </dev/null");
    ASSERT_EQ(run.exit_code, 0) << run.output;

    const auto game = folder / "Winter";
    fs::create_directories(game);
    const std::string cli = environment + shell_quote(LARKSPIRE_CLI);
    run = run_command(cli + " check --game " + shell_quote(game.string()));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    fs::copy_file(stand_in, game / "Game.exe");

    run = run_command(cli + " play --wait </dev/null");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.output.starts_with("The game has closed.\n")) << run.output;
    const std::string record = testing::read_file(folder / "record.txt");
    EXPECT_NE(record.find("argument: -3dfx\nargument: -direct\nargument: -txt\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Render: 3\n"), std::string::npos) << record;
    EXPECT_NE(record.find("InstallPath: " + wine_path(game) + "\\\n"), std::string::npos) << record;
    EXPECT_NE(record.find("BNETIP: 127.0.0.1\n"), std::string::npos) << record;
    EXPECT_NE(record.find("other.example|-1|Other realm"), std::string::npos) << record;
    EXPECT_NE(record.find("127.0.0.1|0|Live realm"), std::string::npos) << record;
    EXPECT_FALSE(fs::exists(folder / "roaming/Larkspire 2/registry.reg")) << "the prefix holds the values";

    // Everything is already as the realm wants it: the second Play only reads.
    const std::string before = testing::read_file(folder / "wine-calls.txt");
    EXPECT_GE(count_of(before, "regedit /S"), 4u) << before;
    fs::remove(folder / "record.txt");
    run = run_command(cli + " play --wait </dev/null");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string after = testing::read_file(folder / "wine-calls.txt").substr(before.size());
    EXPECT_EQ(count_of(after, "regedit /S"), 0u) << after;
    EXPECT_NE(count_of(after, "regedit /E"), 0u) << after;
    EXPECT_NE(testing::read_file(folder / "record.txt").find("BNETIP: 127.0.0.1\n"), std::string::npos);

    // Without wine the values go to the file a player can import, and the game cannot start.
    run = run_command("env PATH=/nonexistent APPDATA=" + shell_quote((folder / "roaming").string()) +
                      " LARKSPIRE_SITE=" + server.address() + " " + shell_quote(LARKSPIRE_CLI) + " play");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_EQ(run.output, "The game did not start: it is a Windows program, and Wine, which runs it here, is not "
                          "installed (no wine on PATH). Install Wine (on Debian and Ubuntu, as root: apt-get install "
                          "wine), then press Play again.\n");
    const auto keys = parse_reg_file(testing::read_file(folder / "roaming/Larkspire 2/registry.reg"));
    EXPECT_EQ(keys.size(), 3u);

    run_command("env WINEPREFIX=" + shell_quote(prefix.string()) + " wineserver -k");
}

// Debian's wine without wine32 runs nothing when given a 32-bit program, and exits 0: the player hears that the
// game is 32-bit and what to install, and no check runs as if the game had been played.
TEST(WinePlay, AThirtyTwoBitGameOnAWineWithoutItsThirtyTwoBitPartIsNamedBeforeItStarts) {
#ifndef LARKSPIRE_GAME_32_BIT
    GTEST_SKIP() << "no i686-w64-mingw32-gcc for the 32-bit stand-in";
#else
    const auto found = run_command("command -v wine");
    if (found.exit_code != 0) GTEST_SKIP() << "wine is not installed";
    if (!fs::exists("/usr/lib/wine/wine64") || fs::exists("/usr/lib/wine/wine"))
        GTEST_SKIP() << "not Debian's wine64 without wine32";

    testing::TempFolder folder;
    testing::publish_winter(folder);
    realm::RealmServer server(folder / "site", {});
    ASSERT_TRUE(server.start());
    const std::string environment = player_with_wine(folder, trim(found.output), server.address());
    const std::string cli = environment + shell_quote(LARKSPIRE_CLI);
    const auto game = folder / "Winter";
    fs::create_directories(game);
    auto run = run_command(cli + " check --game " + shell_quote(game.string()));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    fs::copy_file(LARKSPIRE_GAME_32_BIT, game / "Game.exe");

    run = run_command(cli + " play --wait </dev/null");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_EQ(run.output,
              "The game did not start: it is a 32-bit program, and Wine here cannot run those. Install Wine's 32-bit "
              "part (on Debian and Ubuntu, as root: dpkg --add-architecture i386 && apt-get update && apt-get install "
              "wine32:i386), then press Play again.\n");
    EXPECT_FALSE(fs::exists(folder / "record.txt"));
    EXPECT_FALSE(fs::exists(folder / "wine-calls.txt")) << "nothing asked of a Wine that cannot run the game";
#endif
}

}  // namespace
}  // namespace larkspire
