// larkspire-cli check against a served realm, as a player's first and second start would run it.
#include <gtest/gtest.h>

#include <thread>

#include <chrono>
#include <map>
#include <optional>

#include "core/state.h"
#include "net/sha256.h"
#include "realm/demo.h"
#include "realm/fake_game.h"
#include "realm/publish.h"
#include "realm/server.h"
#include "support/test_system.h"
#include "support/realm_site.h"
#include "support/run_command.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::run_command;
using testing::shell_quote;

// The command line's check against a site, with a launcher home of its own in the folder.
std::string cli_check(const std::filesystem::path& folder, const std::string& site) {
    return "env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" + site + " " +
           shell_quote(LARKSPIRE_CLI) + " check";
}

// The demo realm's live site, served, an empty game folder, and the command that checks it.
class CliCheckOfTheDemo : public ::testing::Test {
protected:
    void SetUp() override {
        const auto demo = realm::make_demo_realm(folder / "realm", 1, 2);
        ASSERT_TRUE(demo) << demo.error();
        server.emplace(demo->live_site, realm::ServerOptions{});
        ASSERT_TRUE(server->start());
        std::filesystem::create_directories(folder / "game");
        command = cli_check(folder.path(), server->address());
    }

    testing::TempFolder folder;
    std::optional<realm::RealmServer> server;
    std::string command;
};

TEST_F(CliCheckOfTheDemo, FirstBringsTheFilesThenFindsThemCurrent) {

    auto run = run_command(command + " --game " + shell_quote((folder / "game").string()));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Checking the game's files: 1 of 5 0%\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Downloading the realm's files: Game.exe (1 of 5)"), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with("\nUpdated 5 files (3 KB) from the realm.\n")) << run.output;

    run = run_command(command);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.output.ends_with("\nUp to date. 5 files checked against the realm.\n")) << run.output;

    // A file changed since: its stamp, read while the realm's list came, no longer matches the cache's, and the
    // realm's copy comes back; one only touched is read again and found current.
    const auto game_exe = folder / "game/Game.exe";
    const std::string original = testing::read_file(game_exe);
    testing::write_file(game_exe, "changed by hand");
    for (const auto& entry : std::filesystem::directory_iterator(folder / "game"))
        if (entry.is_regular_file() && entry.path() != game_exe)
            std::filesystem::last_write_time(entry.path(), entry.last_write_time() + std::chrono::seconds(3));
    run = run_command(command);
    EXPECT_NE(run.output.find("\nUpdated 1 file ("), std::string::npos) << run.output;
    EXPECT_EQ(testing::read_file(game_exe), original);

    server->set_faults({.status = 503});
    run = run_command(command);
    EXPECT_EQ(run.exit_code, 4) << "the site refused";
    EXPECT_TRUE(run.output.ends_with("The site answered 503 to /api/launcher/v2/manifest. The game can still be played "
                                     "with the files it has.\n"))
        << run.output;
}

// --full reads every listed file: a change that kept the file's size and time, which a plain check trusts, is
// found and repaired, and the folder is left as the realm lists it.
TEST_F(CliCheckOfTheDemo, FullReadsEveryFileAndRepairsWhatTheShortcutMissed) {
    ASSERT_EQ(run_command(command + " --game " + shell_quote((folder / "game").string())).exit_code, 0);

    const auto game_exe = folder / "game/Game.exe";
    std::string original = testing::read_file(game_exe);
    std::string rotten = original;
    rotten[rotten.size() / 2] = static_cast<char>(rotten[rotten.size() / 2] ^ 0x20);
    const auto kept_time = std::filesystem::last_write_time(game_exe);
    testing::write_file(game_exe, rotten);
    std::filesystem::last_write_time(game_exe, kept_time);

    auto run = run_command(command);
    EXPECT_TRUE(run.output.ends_with("\nUp to date. 5 files checked against the realm.\n")) << run.output;
    EXPECT_TRUE(testing::read_file(game_exe) == rotten) << "the shortcut trusts the kept size and time";

    run = run_command(command + " --full");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Verifying every file: 1 of 5"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nUpdated 1 file ("), std::string::npos) << run.output;
    EXPECT_TRUE(testing::read_file(game_exe) == original);
    EXPECT_EQ(run_command(command + " --full --full").exit_code, 2) << "a flag given twice is refused";
}

#ifndef _WIN32
// Ctrl+C during a slow download: the command says it stopped and exits 130 within moments, keeping the .part; the
// next check asks only for the rest.
TEST(CliCheck, CtrlCStopsTheDownloadAndTheNextCheckGoesOnFromIt) {
    testing::RealmSite site;
    ASSERT_TRUE(site.start());
    const std::string big = testing::pattern_bytes(4u << 20);
    site.publish({.files = {{"Game.exe", "MZ"}, {"d2data.mpq", big}}});
    site.server().set_faults({.slow_chunk = std::chrono::milliseconds(300)});
    testing::TempFolder folder;
    std::filesystem::create_directories(folder / "game");
    const std::string command = "env APPDATA=" + shell_quote((folder / "roaming").string()) +
                                " LARKSPIRE_SITE=" + site.address() + " " + shell_quote(LARKSPIRE_CLI) +
                                " check --game " + shell_quote((folder / "game").string());
    const std::string part = shell_quote((folder / "game/d2data.mpq.part").string());
    // The shell starts it in the background, waits for the download to be under way, then sends what Ctrl+C
    // sends, and times how long the command takes to end.
    const auto run = testing::run_interrupted(
        command, "for i in $(seq 200); do [ -s " + part + " ] && break; sleep 0.05; done", (folder / "out.txt").string());
    const std::size_t tail = run.output.rfind("exit 130 after ");
    ASSERT_NE(tail, std::string::npos) << run.output;
    EXPECT_LT(std::stoi(run.output.substr(tail + 15)), 3000) << run.output;
    EXPECT_NE(run.output.find("\nStopped. The next check goes on from where this one stopped.\nexit"), std::string::npos)
        << run.output;
    ASSERT_TRUE(std::filesystem::exists(folder / "game/d2data.mpq.part"));
    const auto kept = std::filesystem::file_size(folder / "game/d2data.mpq.part");

    site.server().set_faults({});
    const auto again = run_command(command);
    EXPECT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(testing::read_file(folder / "game/d2data.mpq"), big);
    EXPECT_EQ(site.server().file_requests().back().range, "bytes=" + std::to_string(kept) + "-");
}

// Ctrl+C while a check waits for another check of the same folder ends the wait at once; the other goes on.
TEST(CliCheck, CtrlCEndsAWaitForTheFolder) {
    testing::RealmSite site;
    ASSERT_TRUE(site.start());
    site.publish({.files = {{"Game.exe", "MZ"}, {"d2data.mpq", testing::pattern_bytes(2u << 20)}}});
    testing::TempFolder folder;
    std::filesystem::create_directories(folder / "game");
    const std::string command = "env APPDATA=" + shell_quote((folder / "roaming").string()) +
                                " LARKSPIRE_SITE=" + site.address() + " " + shell_quote(LARKSPIRE_CLI) +
                                " check --game " + shell_quote((folder / "game").string());
    site.server().set_faults({.slow_chunk = std::chrono::milliseconds(400)});
    const auto first = run_command("(" + command + " >/dev/null 2>&1 &); sleep 0.5");
    ASSERT_EQ(first.exit_code, 0);
    const auto run = testing::run_interrupted(
        command, "for i in $(seq 100); do grep -q 'Waiting for another check' " +
                     shell_quote((folder / "out.txt").string()) + " && break; sleep 0.05; done",
        (folder / "out.txt").string());
    site.server().set_faults({});
    const std::size_t tail = run.output.rfind("exit 130 after ");
    ASSERT_NE(tail, std::string::npos) << run.output;
    EXPECT_LT(std::stoi(run.output.substr(tail + 15)), 2000) << run.output;
    EXPECT_NE(run.output.find("Waiting for another check of this folder"), std::string::npos) << run.output;
    // The first check still brings the folder up to date.
    for (int i = 0; i < 200 && !std::filesystem::exists(folder / "game/d2data.mpq"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(run_command(command).exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "game/d2data.mpq"));
}
#endif

// A folder whose name is not UTF-8 cannot be written down in the launcher's records: a sentence, never a hang.
TEST(CliCheck, AFolderWhoseNameIsNotUtf8IsRefusedWithASentence) {
    testing::TempFolder folder;
    const auto game = folder / "caf\xE9";
    std::filesystem::create_directories(game);
    const std::string cli = "env APPDATA=" + shell_quote((folder / "roaming").string()) +
                            " LARKSPIRE_SITE=http://127.0.0.1:9 timeout 60 " + shell_quote(LARKSPIRE_CLI);
    const std::string refusal =
        "That folder's name is not Unicode text, so the launcher cannot keep it. Rename the folder, then try again.\n";
    for (const std::string& arguments : {" check --game " + shell_quote(game.string()),
                                         " install --source " + shell_quote(game.string()) + " --target x"}) {
        const auto run = run_command(cli + arguments);
        EXPECT_EQ(run.exit_code, 1) << arguments;
        EXPECT_EQ(run.output, refusal) << arguments;
    }
}

// The install's refusal of an incomplete folder points "above": the CLI prints what is missing there first.
TEST(CliInstall, AnIncompleteFolderListsWhatIsMissingAboveTheSentence) {
    testing::TempFolder folder;
    const auto demo = realm::make_demo_realm(folder / "realm", 1, 2);
    ASSERT_TRUE(demo) << demo.error();
    realm::RealmServer server(demo->live_site, {});
    ASSERT_TRUE(server.start());
    std::filesystem::create_directories(folder / "d2");
    folder.write("d2/Game.exe", "not the game");
    const auto run = run_command("env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" +
                                 server.address() + " " + shell_quote(LARKSPIRE_CLI) + " install --source " +
                                 shell_quote((folder / "d2").string()));
    EXPECT_EQ(run.exit_code, 1) << run.output;
    const std::size_t problem = run.output.find("× ");
    const std::size_t sentence = run.output.find("That folder is not a complete 1.10f install; see what is missing above.");
    ASSERT_NE(problem, std::string::npos) << run.output;
    ASSERT_NE(sentence, std::string::npos) << run.output;
    EXPECT_LT(problem, sentence) << run.output;
}

// With no realm list yet, the command line suggests the folder the install page suggests: named after what the
// realm's manifest calls it, not the list's placeholder.
TEST(CliInstall, SuggestsTheFolderTheWindowSuggests) {
    testing::TempFolder folder;
    folder.write("realm/Patch_D2.mpq", "patch");
    realm::ManifestOptions options;
    options.realm = "Aurora";
    options.address = "127.0.0.1";
    ASSERT_TRUE(realm::publish_folder(folder / "realm", folder / "site", options));
    realm::RealmServer server(folder / "site", {});
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(realm::make_fake_game(folder / "Diablo II"));
    const auto run = run_command("env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" +
                                 server.address() + " " + shell_quote(LARKSPIRE_CLI) + " install --source " +
                                 shell_quote((folder / "Diablo II").string()));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "Aurora/Patch_D2.mpq")) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "Live realm"));
}

// --plan lists what a check would do, file by file with its size, and the total, and leaves every byte of the game
// folder as it was (no lock file made in it, no ledger step written); the check after it does what it listed.
TEST(CliCheck, APlanSaysWhatWouldChangeAndChangesNothing) {
    testing::TempFolder folder;
    realm::ManifestOptions options;
    options.address = "127.0.0.1";
    folder.write("v1/Game.exe", "MZ game 1");
    folder.write("v1/Data/Patch_D2.mpq", "patch");
    folder.write("v1/plugin/old.dll", "old plugin");
    ASSERT_TRUE(realm::publish_folder(folder / "v1", folder / "site", options));
    realm::RealmServer server(folder / "site", {});
    ASSERT_TRUE(server.start());
    const auto game = folder / "game";
    std::filesystem::create_directories(game);
    const std::string command = cli_check(folder.path(), server.address());
    ASSERT_EQ(run_command(command + " --game " + shell_quote(game.string())).exit_code, 0);

    folder.write("v2/Game.exe", "MZ game 2, a little longer");
    folder.write("v2/Data/Patch_D2.mpq", "patch");
    folder.write("v2/plugin/new.dll", std::string(3000, 'n'));
    options.extra = {{"removed", {{{"path", "plugin/old.dll"}, {"sha256", {sha256_bytes("old plugin")}}}}}};
    ASSERT_TRUE(realm::publish_folder(folder / "v2", folder / "site", options));
    std::filesystem::remove(game / "realm-backup/larkspire.lock");  // a folder whose lock file was never made

    // Every file of the game folder, another copy of it, and the launcher's folders, byte for byte; but the locks in
    // the launchers' home, which every job takes to meet the others.
    const auto other = folder / "other copy";
    std::filesystem::copy(game, other, std::filesystem::copy_options::recursive);
    const auto picture = [&] {
        std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> files;
        for (const auto& top : {game, other, folder / "roaming"})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
                if (entry.path().generic_string().find("/.locks") == std::string::npos)
                    files[entry.path().generic_string()] = {
                        entry.is_regular_file() ? testing::read_file(entry.path()) : "", entry.last_write_time()};
        return files;
    };
    const auto before = picture();
    const auto plan = run_command(command + " --plan");
    EXPECT_EQ(plan.exit_code, 0) << plan.output;
    for (const char* line : {"\nReplace: Game.exe (1 KB)\n", "\nBring down: plugin/new.dll (3 KB)\n",
                             "\nTake back, where it is the realm's: plugin/old.dll\n",
                             "\n2 files would come down (3 KB). Nothing was changed.\n"})
        EXPECT_NE(plan.output.find(line), std::string::npos) << line << "\n" << plan.output;
    EXPECT_EQ(plan.output.find("Patch_D2.mpq"), std::string::npos) << "a current file is not listed";
    EXPECT_TRUE(picture() == before) << "the plan changed a folder";
    // Of another folder, and of every file read again: the install stays where it is, and nothing is written.
    for (const std::string& more : {" --plan --game " + shell_quote(other.string()), std::string(" --plan --full")}) {
        const auto again = run_command(command + more);
        EXPECT_EQ(again.exit_code, 0) << more << ": " << again.output;
        EXPECT_NE(again.output.find("\n2 files would come down (3 KB). Nothing was changed.\n"), std::string::npos)
            << more << ": " << again.output;
        const auto after = picture();
        for (const auto& [path, what] : after)
            EXPECT_TRUE(before.contains(path) && before.at(path) == what) << more << " changed " << path;
        for (const auto& [path, what] : before) EXPECT_TRUE(after.contains(path)) << more << " removed " << path;
    }

    const auto checked = run_command(command);
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
    EXPECT_EQ(testing::read_file(game / "Game.exe"), "MZ game 2, a little longer");
    EXPECT_TRUE(std::filesystem::exists(game / "plugin/new.dll"));
    EXPECT_FALSE(std::filesystem::exists(game / "plugin/old.dll"));
    const auto current = run_command(command + " --plan");
    EXPECT_TRUE(current.output.ends_with("\nNothing would change: 3 files checked against the realm.\n")) << current.output;
}

// A speed limit that is not one gets a sentence that says what it takes, not the whole usage screen.
TEST(CliCheck, ABadSpeedLimitGetsOneSentence) {
    const std::string cli = shell_quote(LARKSPIRE_CLI);
    const std::pair<std::string, std::string> cases[] = {
        {"check --limit-rate -1", "--limit-rate takes a speed in MB/s above 0 and up to 1000000, such as 2 or 0.5 (not \"-1\").\n"},
        {"check --limit-rate abc", "--limit-rate takes a speed in MB/s above 0 and up to 1000000, such as 2 or 0.5 (not \"abc\").\n"},
        {"check --limit-rate 1e99", "--limit-rate takes a speed in MB/s above 0 and up to 1000000, such as 2 or 0.5 (not \"1e99\").\n"},
        {"check --limit-rate 0", "--limit-rate takes a speed in MB/s above 0 and up to 1000000, such as 2 or 0.5 (not \"0\").\n"},
        {"check --limit-rate ''", "--limit-rate takes a speed in MB/s above 0 and up to 1000000, such as 2 or 0.5.\n"},
        {"install --limit-rate", "--limit-rate takes a speed in MB/s above 0 and up to 1000000, such as 2 or 0.5.\n"},
        {"check --limit-rate 2 --limit-rate 3", "--limit-rate is given twice: give it once.\n"},
        {"realms --limit-rate 2", "--limit-rate goes with check, install, play or art.\n"},
    };
    for (const auto& [arguments, sentence] : cases) {
        const auto run = run_command(cli + " " + arguments);
        EXPECT_EQ(run.exit_code, 2) << arguments;
        EXPECT_EQ(run.output, sentence) << arguments;
    }
}

// A download speed limit, from --limit-rate or from the realm's saved setting, holds the download to it: 8 MB at
// 4 MB/s (the launcher's MB, 2^20 bytes) cannot come in under two seconds. (Only the lower bound is asserted; bench/run measures how close.)
TEST(CliCheck, DownloadsKeepToTheSpeedLimit) {
    testing::TempFolder folder;
    folder.write("realm/Data/Big.mpq", testing::pattern_bytes(8u << 20));
    // And 4 MB in small files: the limit holds across them too, not only inside each.
    for (int i = 0; i < 32; ++i)
        folder.write("realm/Small/part" + std::to_string(i) + ".dat", testing::pattern_bytes(128u << 10, 100 + i));
    realm::ManifestOptions options;
    options.address = "127.0.0.1";
    ASSERT_TRUE(realm::publish_folder(folder / "realm", folder / "site", options));
    realm::RealmServer server(folder / "site", {});
    ASSERT_TRUE(server.start());
    const std::string command = cli_check(folder.path(), server.address());
    const auto timed = [&](const std::string& line) {
        std::filesystem::remove(folder / "game/Data/Big.mpq");
        std::filesystem::remove_all(folder / "game/Small");
        const auto start = std::chrono::steady_clock::now();
        const auto run = run_command(line);
        EXPECT_EQ(run.exit_code, 0) << run.output;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::filesystem::create_directories(folder / "game");
    // 12 MB at 4 MB/s: three seconds.
    EXPECT_GE(timed(command + " --limit-rate 4 --game " + shell_quote((folder / "game").string())), 2.4);

    // The saved setting, as the options menu writes it.
    std::filesystem::path settings;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "roaming"))
        if (entry.path().filename() == "settings.json") settings = entry.path();
    ASSERT_FALSE(settings.empty());
    auto state = parse_state(testing::read_file(settings));
    ASSERT_FALSE(state.download_limit);
    state.download_limit = 4;
    testing::write_file(settings, state_text(state));
    EXPECT_GE(timed(command), 2.4);
    // The small files alone: 4 MB at 8 MB/s is half a second; without a limit across files they come in a few
    // hundredths.
    std::filesystem::remove_all(folder / "game/Small");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_command(command + " --limit-rate 8").exit_code, 0);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.45);

    for (const char* wrong : {" --limit-rate 0", " --limit-rate fast", " --limit-rate", " --limit-rate 2 --limit-rate 3"})
        EXPECT_EQ(run_command(command + wrong).exit_code, 2) << wrong;
    EXPECT_EQ(run_command("env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" +
                          server.address() + " " + shell_quote(LARKSPIRE_CLI) + " realms --limit-rate 2").exit_code, 2)
        << "only the commands that download take it";
}

#ifndef _WIN32
// A game folder on a drive too small for the update (a 2 MiB tmpfs, where the test may mount one): the check says
// how much more room it needs and changes nothing; with the room made, it goes on.
TEST(CliCheck, AnUpdateTheDriveCannotHoldSaysHowMuchMoreItNeeds) {
    testing::TempFolder folder;
    const auto game = folder / "game";
    const auto disk = testing::SmallDisk::mount(game, "2m");
    if (!disk) GTEST_SKIP() << "no tmpfs can be mounted here";
    folder.write("realm/Game.exe", "MZ game");
    folder.write("realm/Data/Big.mpq", testing::pattern_bytes(3'000'000));
    realm::ManifestOptions options;
    options.address = "127.0.0.1";
    ASSERT_TRUE(realm::publish_folder(folder / "realm", folder / "site", options));
    realm::RealmServer server(folder / "site", {});
    ASSERT_TRUE(server.start());
    const std::string command = cli_check(folder.path(), server.address()) + " --game " + shell_quote(game.string());
    auto run = run_command(command);
    EXPECT_EQ(run.exit_code, 6) << "the disk is full: " << run.output;
    EXPECT_NE(run.output.find("more free space on the game's drive (3 MB to bring down and keep, 2 MB free), so "
                              "nothing was changed.\n"),
              std::string::npos)
        << run.output;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game))
        EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "larkspire.lock") << entry.path() << " was written";
    EXPECT_TRUE(server.file_requests().empty());
    EXPECT_TRUE(disk->grow_to("8m"));
    run = run_command(command);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(testing::read_file(game / "Data/Big.mpq") == testing::pattern_bytes(3'000'000));
}
#endif

// A launcher that runs from the game folder: a realm whose list takes back its name (and its aside copies) does
// not make it delete itself.
TEST(CliCheck, TheLauncherNeverTakesItselfBack) {
    testing::TempFolder folder;
    const auto game = folder / "game";
    std::filesystem::create_directories(game);
    std::filesystem::copy_file(LARKSPIRE_CLI, game / "larkspire.exe");
    const std::string hash = *sha256_file(testing::disk(), game / "larkspire.exe");
    for (const char* aside : {"larkspire.exe.old", "larkspire.old", "larkspire.new"})
        std::filesystem::copy_file(game / "larkspire.exe", game / aside);
    folder.write("realm/Patch_D2.mpq", "patch");
    realm::ManifestOptions options;
    options.address = "127.0.0.1";
    options.extra = {{"removed", nlohmann::json::array()}};
    for (const char* path : {"larkspire.exe", "larkspire.exe.old", "larkspire.old", "larkspire.new"})
        options.extra["removed"].push_back({{"path", path}, {"sha256", {hash}}});
    ASSERT_TRUE(realm::publish_folder(folder / "realm", folder / "site", options));
    realm::RealmServer server(folder / "site", {});
    ASSERT_TRUE(server.start());

    const auto run = run_command("env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" +
                                 server.address() + " " + shell_quote((game / "larkspire.exe").string()) +
                                 " check --game " + shell_quote(game.string()));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    for (const char* name : {"larkspire.exe", "larkspire.exe.old", "larkspire.old", "larkspire.new"})
        EXPECT_TRUE(std::filesystem::exists(game / name)) << name << "\n" << run.output;
}

}  // namespace
}  // namespace larkspire
