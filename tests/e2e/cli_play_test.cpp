// larkspire-cli play against a served realm: the registry file, the game started for real, and the check that
// follows when it closes.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace larkspire
