// A game folder that did not come from a clean install (copied from a friend, unpacked from a download, edited by
// hand, shared with a newer launcher), checked by larkspire-cli: whatever its ledger, its realm-backup and its
// listed paths hold, the check ends within seconds with a sentence, loses no file of the player's, writes nothing
// outside the folder, and tells the realm nothing (RealmFiles.txt) unless every listed file is right.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ledger.h"
#include "realm/demo.h"
#include "realm/server.h"
#include "support/realm_site.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace larkspire {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_command;
using testing::shell_quote;
using testing::write_file;

// Every file below the folder with its bytes, links as their targets: what "left as it was" compares.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> found;
    if (!fs::exists(folder)) return found;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const auto relative = fs::relative(it->path(), folder).generic_string();
        if (it->is_symlink()) found[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file()) found[relative] = read_file(it->path());
        else found[relative] = it->is_directory() ? "(folder)" : "(other)";
    }
    return found;
}

// With strace on this machine: the command under it, writing each path it opens, makes or renames to `trace`.
std::string traced(const fs::path& trace) {
    if (run_command("command -v strace").exit_code != 0) return {};
    return "strace -f -qq -e trace=open,openat,creat,truncate,rename,unlink,mkdir -o " + shell_quote(trace.string()) + " ";
}

// Nothing outside the game folder was even opened (not the device a step climbs to, nor a link's target), and
// nothing through a link in the folder.
void expect_nothing_opened_outside(const fs::path& trace, const fs::path& game, const fs::path& outside) {
    if (!fs::exists(trace)) return;
    const std::string opened = read_file(trace);
    EXPECT_EQ(opened.find("/dev/zero"), std::string::npos);
    EXPECT_EQ(opened.find(outside.string()), std::string::npos) << opened.substr(0, 2000);
    for (const auto& entry : fs::recursive_directory_iterator(game)) {
        if (!entry.is_symlink()) continue;
        std::istringstream lines(opened);
        for (std::string line; std::getline(lines, line);)
            if (line.find("open") != std::string::npos || line.find("creat(") != std::string::npos) {
                EXPECT_EQ(line.find("\"" + entry.path().string()), std::string::npos) << line;
            }
    }
}

void append_file(const fs::path& file, const std::string& text) { write_file(file, read_file(file) + text); }

// The demo realm served, its files checked into a game folder, and a folder outside it holding the player's notes.
class Installed {
public:
    Installed() {
        const auto demo = realm::make_demo_realm(folder / "realm", 1, 2);
        if (!demo) return;
        server.emplace(demo->live_site, realm::ServerOptions{});
        if (!server->start()) return;
        fs::create_directories(game());
        fs::create_directories(outside());
        write_file(outside() / "notes.txt", "the player's notes, outside the game folder\n");
        ready = check(" --game " + shell_quote(game().string())).exit_code == 0;
    }
    fs::path game() const { return folder / "game"; }
    fs::path outside() const { return folder / "elsewhere"; }
    fs::path ledger() const { return game() / LEDGER_FILE; }
    std::string site() const { return server->address(); }
    // The check, stopped by force after a minute: a hang shows as exit code 124.
    // `trace`: every path the check opens is written there, when strace is on this machine.
    testing::CommandResult check(const std::string& more = {}, const std::optional<fs::path>& trace = {}) const {
        return run_command("env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" + site() +
                           " timeout -s KILL 60 " + (trace ? traced(*trace) : std::string()) + shell_quote(LARKSPIRE_CLI) +
                           " check" + more);
    }

    testing::TempFolder folder;
    std::optional<realm::RealmServer> server;
    bool ready = false;
};

class HostileFolder : public ::testing::Test, public Installed {
protected:
    void SetUp() override { ASSERT_TRUE(ready); }
};

TEST_F(HostileFolder, EachDamageEndsInSecondsWithASentenceAndNothingOutsideChanges) {
    const std::string a(64, 'a');
    struct Case {
        std::string name;
        std::function<void(Installed&)> damage;
        int exit_code;
        std::string said;  // what the last line holds
        bool held = true;  // a failure holds every step back (else only that file's)
    };
    const std::vector<Case> cases{
        {"a pending step that climbs out of the folder to a device",
         [&](Installed& f) {
             append_file(f.ledger(), "begin\t../../../../../../../../dev/zero\t" + f.site() + "\t" + a + "\tplace\n");
         },
         0, "Updated 1 file"},
        {"a pending step on a pipe",
         [&](Installed& f) {
             ASSERT_EQ(::mkfifo((f.game() / "pipe.dll").c_str(), 0644), 0);
             append_file(f.ledger(), "begin\tpipe.dll\t" + f.site() + "\t" + a + "\tplace\n");
         },
         0, "Updated 1 file"},
        {"a ledger that is a link to a file outside",
         [&](Installed& f) {
             fs::rename(f.ledger(), f.outside() / "ledger.txt");
             fs::create_symlink(f.outside() / "ledger.txt", f.ledger());
         },
         1, "larkspire-ledger.txt is not a plain file; move it out of the game folder, then try again"},
        {"a realm-backup that is a link to a folder outside",
         [&](Installed& f) {
             fs::rename(f.game() / "realm-backup", f.outside() / "backup");
             fs::create_directory_symlink(f.outside() / "backup", f.game() / "realm-backup");
         },
         1, "realm-backup in the game folder leads somewhere else; move it out of the folder, then try again"},
        {"a realm-backup that is a file",
         [&](Installed& f) {
             fs::remove_all(f.game() / "realm-backup");
             write_file(f.game() / "realm-backup", "a file of the player's");
         },
         1, "realm-backup in the game folder is not a folder; rename it, then try again"},
        {"a folder at a listed file's path",
         [&](Installed& f) {
             fs::remove(f.game() / "Patch_D2.mpq");
             fs::create_directories(f.game() / "Patch_D2.mpq/inside");
         },
         1, "Patch_D2.mpq could not be replaced (Is a directory).", false},
        {"a link at a listed file's path",
         [&](Installed& f) {
             fs::remove(f.game() / "Patch_D2.mpq");
             fs::create_symlink(f.outside() / "notes.txt", f.game() / "Patch_D2.mpq");
         },
         1, "Patch_D2.mpq could not be replaced (it is a link to somewhere else).", false},
        {"a pipe at a listed file's path",
         [&](Installed& f) {
             fs::remove(f.game() / "Patch_D2.mpq");
             ASSERT_EQ(::mkfifo((f.game() / "Patch_D2.mpq").c_str(), 0644), 0);
         },
         1, "Patch_D2.mpq could not be replaced (it is not a plain file).", false},
        {"a newer launcher's ledger",
         [&](Installed& f) {
             std::string text = read_file(f.ledger());
             text.replace(0, LEDGER_HEADER.size(), "larkspire ledger 2\n");
             write_file(f.ledger(), text + "someday\tgame.exe\t" + f.site() + "\t" + a + "\tmore\n");
         },
         1, "a newer launcher keeps it; use that launcher, or update this one, to change this game folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installed f;
        ASSERT_TRUE(f.ready);
        c.damage(f);
        // One of the realm's files has gone: the check has a step to take.
        fs::remove(f.game() / "RealmReadme.txt");
        const auto outside_before = contents(f.outside());
        const bool ledger_is_file = fs::is_regular_file(fs::symlink_status(f.ledger()));
        const std::string ledger_before = ledger_is_file ? read_file(f.ledger()) : std::string();
        const auto realm_files = f.game() / "RealmFiles.txt";
        fs::remove(realm_files);
        const auto trace = f.folder / "trace.txt";
        const auto run = f.check({}, trace);
        EXPECT_NE(run.exit_code, 124) << "the check hung";
        expect_nothing_opened_outside(trace, f.game(), f.outside());
        if (c.exit_code != 0) {
            EXPECT_FALSE(fs::exists(realm_files)) << "the realm is told of a folder only when every file is right";
        }
        EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(contents(f.outside()), outside_before) << "nothing outside the game folder is written";
        if (c.exit_code != 0) {
            EXPECT_EQ(fs::exists(f.game() / "RealmReadme.txt"), !c.held) << "the steps taken";
            if (ledger_is_file && c.held) {
                EXPECT_EQ(read_file(f.ledger()), ledger_before) << "the ledger is left as it was";
            }
        }
    }
}

// Ctrl+C while the check settles a step a kill left open, on a file that takes seconds to read: the check ends at
// once, and the step stays pending for the next check.
TEST_F(HostileFolder, CtrlCEndsTheCheckWhileItSettlesAStep) {
    const auto big = game() / "big.bin";
    { std::ofstream(big, std::ios::binary); }
    fs::resize_file(big, std::uint64_t{16} << 30);  // sparse: seconds to hash, no room on the disk
    append_file(ledger(), "begin\tbig.bin\t" + site() + "\t" + std::string(64, 'a') + "\tplace\n");
    const std::string command = "env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" + site() +
                                " " + shell_quote(LARKSPIRE_CLI) + " check";
    const auto run = testing::run_interrupted(command, "sleep 0.7", (folder / "out.txt").string());
    const std::size_t tail = run.output.rfind("exit 130 after ");
    ASSERT_NE(tail, std::string::npos) << run.output;
    EXPECT_LT(std::stoi(run.output.substr(tail + 15)), 1500) << run.output;
    const std::string text = read_file(ledger());
    EXPECT_EQ(text.find("done\tbig.bin"), std::string::npos) << "the step is still pending";
}

TEST_F(HostileFolder, ALineThatIsNotBelievedLeavesTheFileThePlayers) {
    // Damage says the realm wrote the player's archive: the hash is no hash, so the file stays the player's, and
    // the realm's copy goes in only after it is kept in realm-backup.
    write_file(game() / "Patch_D2.mpq", "the player's own archive");
    write_file(ledger(), std::string(LEDGER_HEADER) + "wrote\tpatch_d2.mpq\t" + site() + "\tnot-a-hash\t\n");
    const auto run = check();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(read_file(game() / "realm-backup/Patch_D2.mpq"), "the player's own archive");
    EXPECT_NE(read_file(ledger()).find("not-a-hash"), std::string::npos) << "kept as it stood";
}

TEST_F(HostileFolder, LinesOfANewerBuildSurviveThisBuildsChecks) {
    // Enough lines this build does not know that the journal is written again whole: they are still there after.
    std::string unknown;
    for (int i = 0; i < 300; ++i) unknown += "someday\tgame.exe\tx" + std::to_string(i) + "\t\tmore\n";
    append_file(ledger(), unknown);
    fs::remove(game() / "RealmReadme.txt");
    const auto run = check();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string after = read_file(ledger());
    EXPECT_NE(after.find(unknown), std::string::npos) << "every line, in its order";
}

// A job refused before its first step takes nothing on: every folder it named is left entry for entry as it was.
TEST_F(HostileFolder, ARefusedJobLeavesEveryFolderAsItWas) {
    const fs::path clean = folder / "Diablo II";
    ASSERT_EQ(run_command(shell_quote(LARKSPIRE_REALM) + " fake-game " + shell_quote(clean.string())).exit_code, 0);
    const fs::path full = folder / "full";
    write_file(full / "mine.txt", "a folder of the player's");
    const fs::path fresh = folder / "fresh";
    fs::create_directories(fresh);
    const auto cli = [&](const std::string& arguments) {
        return run_command("env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" + site() +
                           " timeout -s KILL 60 " + shell_quote(LARKSPIRE_CLI) + " " + arguments);
    };
    struct Case {
        std::string name, arguments;
        std::vector<fs::path> untouched;
    };
    const std::vector<Case> cases{
        {"an install into a folder inside the clean 1.10f",
         "install --source " + shell_quote(clean.string()) + " --target " + shell_quote((clean / "realm").string()), {clean}},
        {"an install into a folder that has files",
         "install --source " + shell_quote(clean.string()) + " --target " + shell_quote(full.string()), {clean, full}},
        {"a check of a new folder whose list the site refuses", "check --game " + shell_quote(fresh.string()), {fresh}},
    };
    server->set_faults({.status = 503});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::map<std::string, std::string>> before;
        for (const auto& path : c.untouched) before.push_back(contents(path));
        const auto run = cli(c.arguments);
        EXPECT_NE(run.exit_code, 0) << run.output;
        for (std::size_t i = 0; i < c.untouched.size(); ++i)
            EXPECT_EQ(contents(c.untouched[i]), before[i]) << c.untouched[i] << "\n" << run.output;
    }
}

// The damage a folder copied from a friend may carry, met by an install in place and by a take-back.
TEST(HostileFolderInPlace, AnInstallInPlaceAndATakeBackMeetEachDamageWithASentence) {
    const std::string a(64, 'a');
    struct Case {
        std::string name;
        std::function<void(const fs::path& game, const fs::path& outside)> damage;
        std::string said;  // empty: the job goes on as on a clean folder
    };
    const auto ledger_of = [](const fs::path& game) { return game / LEDGER_FILE; };
    const std::vector<Case> cases{
        {"a pending step that climbs out to a device",
         [&](const fs::path& game, const fs::path&) {
             append_file(ledger_of(game), "begin\t../../../../../../../../dev/zero\tr\t" + a + "\tplace\n");
         },
         ""},
        {"a ledger that is a link out of the folder",
         [&](const fs::path& game, const fs::path& outside) {
             fs::rename(ledger_of(game), outside / "ledger.txt");
             fs::create_symlink(outside / "ledger.txt", ledger_of(game));
         },
         "is not a plain file; move it out of the game folder, then try again"},
        {"a realm-backup that is a link out of the folder",
         [&](const fs::path& game, const fs::path& outside) {
             fs::rename(game / "realm-backup", outside / "backup");
             fs::create_directory_symlink(outside / "backup", game / "realm-backup");
         },
         "realm-backup in the game folder leads somewhere else"},
        {"a newer launcher's ledger",
         [&](const fs::path& game, const fs::path&) {
             std::string text = read_file(ledger_of(game));
             write_file(ledger_of(game), "larkspire ledger 2\n" + text.substr(LEDGER_HEADER.size()));
         },
         "a newer launcher keeps it"},
    };
    for (const bool take_back : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(take_back ? "a take-back: " : "an install in place: ") + c.name);
            testing::TempFolder folder;
            testing::RealmSite site;
            ASSERT_TRUE(site.start());
            const testing::Listed plugin{"plugin/realm.dll", "the realm's plugin"};
            site.publish({.files = {plugin, {"RealmReadme.txt", "welcome"}}});
            const fs::path game = folder / "game", outside = folder / "elsewhere";
            ASSERT_EQ(run_command(shell_quote(LARKSPIRE_REALM) + " fake-game " + shell_quote(game.string())).exit_code, 0);
            write_file(outside / "notes.txt", "the player's notes");
            const auto trace = folder / "trace.txt";
            const std::string cli = "env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" +
                                    site.address() + " timeout -s KILL 60 " + shell_quote(LARKSPIRE_CLI);
            const std::string cli_traced = "env APPDATA=" + shell_quote((folder / "roaming").string()) + " LARKSPIRE_SITE=" +
                                           site.address() + " timeout -s KILL 60 " + traced(trace) + shell_quote(LARKSPIRE_CLI);
            const std::string install = cli + " install --in-place --source " + shell_quote(game.string());
            // A folder that holds a ledger already, as one copied from a friend does.
            auto first = run_command(install);
            ASSERT_EQ(first.exit_code, 0) << first.output;
            if (take_back) site.publish({.files = {{"RealmReadme.txt", "welcome"}}, .taken_back = {plugin}});
            else fs::remove(game / "RealmReadme.txt");
            c.damage(game, outside);
            const auto outside_before = contents(outside);
            const auto run = run_command(take_back ? cli_traced + " check"
                                                   : cli_traced + " install --in-place --source " + shell_quote(game.string()));
            EXPECT_NE(run.exit_code, 124) << "it hung";
            expect_nothing_opened_outside(trace, game, outside);
            EXPECT_EQ(contents(outside), outside_before) << "nothing outside the game folder is written";
            if (c.said.empty()) {
                EXPECT_EQ(run.exit_code, 0) << run.output;
            } else {
                // A take-back that cannot be written down is a note beside the check, which went on.
                if (!take_back) {
                    EXPECT_NE(run.exit_code, 0) << run.output;
                }
                EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
                // No step was taken: the file the realm took back is still there, the one that went is still gone.
                if (take_back) {
                    EXPECT_TRUE(fs::exists(game / "plugin/realm.dll"));
                } else {
                    EXPECT_FALSE(fs::exists(game / "RealmReadme.txt"));
                }
            }
        }
    }
}

TEST_F(HostileFolder, AnOlderLaunchersRecordsGoToTheFolderTheyDescribe) {
    // The records an older launcher kept of folder A, in the realm's state, before the folder had a ledger.
    fs::remove(ledger());
    fs::path state_file;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "roaming"))
        if (entry.path().filename() == "settings.json") state_file = entry.path();
    ASSERT_FALSE(state_file.empty());
    auto state = nlohmann::json::parse(read_file(state_file));
    state["realm_seen"] = {{"plugin/old.cfg", std::string(64, 'c')}};
    write_file(state_file, state.dump());

    // The first check names folder B: A's records go into A's ledger, none into B's.
    const fs::path other = folder / "other game";
    fs::create_directories(other);
    const auto run = check(" --game " + shell_quote(other.string()));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ASSERT_TRUE(fs::exists(ledger()));
    EXPECT_NE(read_file(ledger()).find("seen\tplugin/old.cfg"), std::string::npos);
    EXPECT_EQ(read_file(other / LEDGER_FILE).find("plugin/old.cfg"), std::string::npos);
    EXPECT_TRUE(nlohmann::json::parse(read_file(state_file))["realm_seen"].empty()) << "taken, so no longer kept";
}

}  // namespace
}  // namespace larkspire
