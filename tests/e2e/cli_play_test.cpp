// larkspire-cli play against a served realm: the registry file, the game started for real, and the check that
// follows when it closes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/play.h"
#include "core/regfile.h"
#include "realm/server.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "support/winter_realm.h"

namespace larkspire {
namespace {

using testing::run_command;
using testing::shell_quote;

TEST(CliPlay, StartsTheGameWithTheRealmsCommandThenChecksWhenItCloses) {
    testing::TempFolder folder;
    testing::publish_winter(folder);
    realm::RealmServer server(folder / "site", {});
    ASSERT_TRUE(server.start());

    const auto game = folder / "Winter";
    const std::string cli = "env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" +
                            server.address() + " LARKSPIRE_TEST_GAME_RECORD=" +
                            shell_quote((folder / "record.txt").string()) + " " + shell_quote(LARKSPIRE_CLI);
    std::filesystem::create_directories(game);
    auto run = run_command(cli + " check --game " + shell_quote(game.string()));
    ASSERT_EQ(run.exit_code, 0) << run.output;

    run = run_command(cli + " play");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "The game did not start: Windows can't find it (code 2).\n");

    std::filesystem::copy_file(LARKSPIRE_TEST_GAME, game / "Game.exe");
    run = run_command(cli + " play --wait");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.output.starts_with("The game has closed.\n")) << run.output;
    EXPECT_TRUE(run.output.ends_with("\nUp to date. 1 file checked against the realm.\n")) << run.output;
    EXPECT_EQ(testing::read_file(folder / "record.txt"),
              "argument: -3dfx\nargument: -direct\nargument: -txt\nfolder: " + game.string() +
                  "\n__COMPAT_LAYER: RunAsInvoker\n");

    // The values the game reads, in a file a player could import into Wine.
    const auto keys = parse_reg_file(testing::read_file(folder / "roaming/Larkspire 2/registry.reg"));
    std::vector<std::string> gateways;
    std::string address;
    for (const auto& key : keys)
        for (const auto& value : key.values) {
            if (value.name == "Diablo II Battle.net Gateways") gateways = multi_sz_lines(value.data);
            if (value.name == "BNETIP") address = reg_string_text(value.data);
        }
    EXPECT_EQ(gateways, (std::vector<std::string>{"1001", "01", "127.0.0.1", "0", "Live realm"}));
    EXPECT_EQ(address, "127.0.0.1");
}

// Before a Windows game starts on Linux: Wine missing, or a WINEPREFIX Wine cannot use, is said as what it is,
// and nothing is asked of Wine (no registry written into a prefix the game cannot run in).
TEST(CliPlay, AWindowsGameSaysWhatWineLacksBeforeItStarts) {
    testing::TempFolder folder;
    testing::publish_winter(folder);
    realm::RealmServer server(folder / "site", {});
    ASSERT_TRUE(server.start());
    const auto game = folder / "Winter";
    std::filesystem::create_directories(game);
    const std::string base = "env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" + server.address();
    auto run = run_command(base + " " + shell_quote(LARKSPIRE_CLI) + " check --game " + shell_quote(game.string()));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    folder.write("Winter/Game.exe", std::string("MZ\x90\0", 4));

    run = run_command(base + " PATH=/nonexistent " + shell_quote(LARKSPIRE_CLI) + " play");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "The game did not start: it is a Windows program, and Wine, which runs it here, is not installed (no wine on PATH). Install Wine (on Debian and Ubuntu, as root: apt-get install wine), then press Play again.\n");

    // A wine that notes each call, and prefixes it cannot use.
    const auto calls = folder / "wine-calls.txt";
    folder.write("bin/wine", "#!/bin/sh\necho \"$*\" >> " + shell_quote(calls.string()) + "\n");
    ::chmod((folder / "bin/wine").c_str(), 0755);
    folder.write("a file", "");
    const std::string f = folder.path().string();
    const std::pair<std::string, std::string> prefixes[] = {
        {f + "/missing/prefix", f + "/missing/prefix cannot be made, as " + f + "/missing does not exist"},
        {f + "/a file", f + "/a file is a file, not a folder"},
    };
    for (const auto& [prefix, problem] : prefixes) {
        run = run_command(base + " PATH=" + shell_quote((folder / "bin").string() + ":/usr/bin:/bin") + " WINEPREFIX=" +
                          shell_quote(prefix) + " " + shell_quote(LARKSPIRE_CLI) + " play");
        EXPECT_EQ(run.exit_code, 1) << prefix;
        EXPECT_EQ(run.output, "The game did not start: Wine cannot use the prefix WINEPREFIX names: " + problem +
                                  ". Set WINEPREFIX to a folder of yours, or unset it for ~/.wine, then press Play again.\n");
    }
    EXPECT_FALSE(std::filesystem::exists(calls)) << testing::read_file(calls);
}

}  // namespace
}  // namespace larkspire
