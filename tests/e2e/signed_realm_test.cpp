// A realm that signs its file list, against a command line stamped with its key: every attack on the list is
// refused and changes nothing, the genuine list is taken; without a key in the build, all is as it always was.
#include <gtest/gtest.h>

#include "realm/stamp.h"
#include "support/signed_realm.h"

namespace larkspire {
namespace {

using testing::run_command;
using testing::shell_quote;

std::string cli_for(const testing::SignedRealm& realm, const std::vector<PublicKey>& keys) {
    const auto cli = realm.folder / "bin/larkspire-cli";
    std::filesystem::create_directories(cli.parent_path());
    std::filesystem::copy_file(LARKSPIRE_CLI, cli, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(realm::stamp_site(cli, realm.site, keys));
    return "env -u LARKSPIRE_SITE APPDATA=" + shell_quote((realm.folder / "roaming").string()) + " " +
           shell_quote(cli.string());
}

TEST(SignedRealm, AStampedCommandLineRefusesEachAttackOnTheListAndTakesTheGenuineOne) {
    testing::SignedRealm realm;
    const std::string cli = cli_for(realm, {public_key_of(realm.realm_key)});
    const auto game = realm.folder / "game";
    std::filesystem::create_directories(game);
    testing::play_attacks(realm, game, [&](bool first) {
        return run_command(cli + " check" + (first ? " --game " + shell_quote(game.string()) : ""));
    });
}

// The next key stamped beside the current one: the realm moves to it, and a list signed with the retired key
// alone is still taken until the builds drop it.
TEST(SignedRealm, ABuildWithTheNextKeyTakesListsSignedWithEither) {
    testing::SignedRealm realm;
    const std::string cli = cli_for(realm, {public_key_of(realm.realm_key), public_key_of(realm.other_key)});
    const auto game = realm.folder / "game";
    std::filesystem::create_directories(game);
    realm.publish("patch one", realm.realm_key);
    auto run = run_command(cli + " check --game " + shell_quote(game.string()));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    realm.publish("patch two", realm.other_key);
    run = run_command(cli + " check");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(testing::read_file(game / "Patch_D2.mpq"), "patch two");
}

// A build without keys takes a signed list and an unsigned one alike, as every build before did.
TEST(SignedRealm, AnUnstampedBuildTakesTheListsAsItAlwaysDid) {
    testing::SignedRealm realm;
    const std::string cli = cli_for(realm, {});
    const auto game = realm.folder / "game";
    std::filesystem::create_directories(game);
    realm.publish("patch one", realm.realm_key);
    auto run = run_command(cli + " check --game " + shell_quote(game.string()));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    realm.publish("patch two", std::nullopt);
    run = run_command(cli + " check");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(testing::read_file(game / "Patch_D2.mpq"), "patch two");
}

// The signature is minisign's: the independent tool checks what the admin's tool signed.
TEST(SignedRealm, MinisignChecksTheSignatureOfThePublishedList) {
    if (run_command("command -v minisign").exit_code != 0) GTEST_SKIP() << "minisign is not installed";
    testing::SignedRealm realm;
    realm.publish("patch one", realm.realm_key);
    const auto run = run_command("minisign -V -m " + shell_quote((realm.folder / "site/manifest.json").string()) +
                                 " -p " + shell_quote(realm.realm_public.string()) + " -x " +
                                 shell_quote(realm.signature_of(realm.list()).string()));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Signature and comment signature verified"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace larkspire
