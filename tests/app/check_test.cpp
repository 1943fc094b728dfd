#include "app/jobs/check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/files/launcher_files.h"
#include "app/jobs/runner.h"
#include "app/jobs/worker.h"
#include "app/models/screens.h"
#include "core/chunks.h"
#include "net/sha256.h"
#include "support/test_system.h"
#include "support/failing_file_system.h"
#include "support/job_context.h"
#include "support/memory_file_system.h"
#include "support/ledger.h"
#include "support/realm_site.h"
#include "support/wrapping_file_system.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::TempFolder;

using testing::Listed;

class CheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.start());
        context.emplace(testing::job_context(site, launcher.path(), status));
        status->update([&](StatusData& data) {
            data.state.game_dir = game.path().string();
            data.state.installed = true;
        });
    }

    // Publishes the realm's files and gives the manifest the launcher would read.
    // Taken back: the files listed under "removed", each with the content the realm had sent.
    void publish(const std::vector<Listed>& files, const std::vector<Listed>& taken_back = {}) {
        manifest = *parse_manifest(site.publish({.files = files, .taken_back = taken_back}));
    }

    std::expected<std::string, std::string> check(platform::FileSystem* fs = nullptr, bool every_file = false,
                                                  bool approved = false) {
        context->system.files = fs ? fs : &testing::disk();
        context->system.space = &space;
        CheckSeams seams;
        seams.every_file = every_file;
        seams.approved = approved;
        seams.hash = [this](const std::filesystem::path& file) {
            ++reads;
            return file_hasher(context->files())(file);
        };
        auto checked = check_and_update(*context, manifest, game.path(), seams);
        last_kind = checked ? FailureKind::None : checked.error().kind;
        if (!checked) return std::unexpected(checked.error().text);
        return std::move(*checked);
    }
    FailureKind last_kind = FailureKind::None;  // the kind of the last check's failure
    std::size_t downloads() { return site.server().file_requests().size(); }

    testing::RealmSite site;
    TempFolder game, launcher;
    std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    std::optional<JobContext> context;  // made once the site listens
    Manifest manifest;
    std::atomic<int> reads{0};
    testing::SetSpace space;  // none: the system cannot say
};

TEST_F(CheckTest, BringsTheFilesThenReadsNothingWhileNothingChanges) {
    publish({{"Game.exe", "MZ game"}, {"Data/Patch_D2.mpq", std::string(3000, 'p')}, {"d2gl.ini", "[Screen]\r\n", true}});
    const auto first = check();
    EXPECT_EQ(first, "Updated 3 files (3 KB) from the realm.") << (first ? *first : first.error());
    EXPECT_EQ(read_file(game / "Data/Patch_D2.mpq"), std::string(3000, 'p'));
    const StatusData after = status->snapshot();
    EXPECT_TRUE(after.up_to_date);
    EXPECT_EQ(after.verified_fingerprint, file_set_fingerprint(manifest.files));
    EXPECT_EQ(read_file(game / "RealmFiles.txt"), realm_files_text(after.verified_fingerprint));
    EXPECT_EQ(testing::realm_keys(game.path()), (std::set<std::string>{"data/patch_d2.mpq", "d2gl.ini", "game.exe"}));

    reads = 0;
    const auto requests = downloads();
    EXPECT_EQ(check(), "Up to date. 3 files checked against the realm.");
    EXPECT_EQ(reads.load(), 0) << "an untouched folder is checked from the cache alone";

    // Touched but unchanged: read again, found current, not downloaded.
    std::filesystem::last_write_time(game / "Game.exe",
                                     std::filesystem::last_write_time(game / "Game.exe") + std::chrono::seconds(5));
    EXPECT_EQ(check(), "Up to date. 3 files checked against the realm.");
    EXPECT_EQ(reads.load(), 1);
    EXPECT_EQ(downloads(), requests);
}

// A file whose bytes changed under the same size and time passes the shortcut; a check of every file reads each
// one, finds it, and leaves the cache holding what it hashed below the folder and nothing else there.
TEST_F(CheckTest, VerifyingEveryFileFindsAChangeUnderAKeptSizeAndTime) {
    publish({{"Game.exe", "MZ game"}, {"Data/Patch_D2.mpq", "patch bytes"}, {"d2gl.ini", "[Screen]\r\n", true}});
    ASSERT_TRUE(check());
    const auto patch = game / "Data/Patch_D2.mpq";
    // A time of whole seconds, which a file takes back exactly on every system (the Windows runtime sets times to
    // the second), learnt by the cache before the bytes change under it.
    const auto kept_time = std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(patch)) -
                           std::chrono::seconds(10);
    std::filesystem::last_write_time(patch, kept_time);
    ASSERT_EQ(check(), "Up to date. 3 files checked against the realm.");
    game.write("Data/Patch_D2.mpq", "patch BYTES");  // bit rot, or a tool that keeps times
    std::filesystem::last_write_time(patch, kept_time);
    // A line for a file the realm no longer lists there, and one for another folder's.
    const std::string elsewhere = (launcher.path() / "elsewhere.mpq").string();
    testing::write_file(launcher / "files.txt", read_file(launcher / "files.txt") + std::string(64, 'a') + "\t1\t1\t" +
                                                    (game / "gone.dll").string() + "\n" + std::string(64, 'b') +
                                                    "\t1\t1\t" + elsewhere + "\n");
    reads = 0;
    EXPECT_EQ(check(), "Up to date. 3 files checked against the realm.");
    EXPECT_EQ(reads.load(), 0);

    const auto verified = check(nullptr, true);
    EXPECT_EQ(verified, "Updated 1 file (1 KB) from the realm.") << (verified ? *verified : verified.error());
    EXPECT_EQ(reads.load(), 3) << "every listed file is read, the changed one before its repair";
    EXPECT_EQ(read_file(patch), "patch bytes");
    const HashCache cache = HashCache::parse(read_file(launcher / "files.txt"));
    EXPECT_EQ(cache.size(), 4u);
    EXPECT_FALSE(cache.find(cache_key(game / "gone.dll")));
    EXPECT_TRUE(cache.find(elsewhere)) << "another folder's entries are not this check's";
    EXPECT_EQ(cache.find(cache_key(patch))->sha256, sha256_bytes("patch bytes"));
}

TEST_F(CheckTest, ReplacesEditedRealmFilesAndLeavesEditedOwnedOnes) {
    publish({{"Game.exe", "MZ game"}, {"d2gl.ini", "[Screen]\r\nwindowed=true\r\n", true}});
    ASSERT_TRUE(check());
    game.write("Game.exe", "cracked");
    game.write("d2gl.ini", "[Screen]\r\nwindowed=false\r\n");
    EXPECT_EQ(check(), "Updated 1 file (1 KB) from the realm.");
    EXPECT_EQ(read_file(game / "Game.exe"), "MZ game");
    EXPECT_EQ(read_file(game / "d2gl.ini"), "[Screen]\r\nwindowed=false\r\n");
    EXPECT_EQ(check(), "Up to date. 2 files checked against the realm.");
    EXPECT_FALSE(std::filesystem::exists(game / "realm-backup/Game.exe")) << "the launcher's own copy is not an original";
}

TEST_F(CheckTest, KeepsThePlayersOriginalOnceInRealmBackup) {
    game.write("Patch.dll", "player's own");
    publish({{"Patch.dll", "realm v1"}});
    ASSERT_TRUE(check());
    publish({{"Patch.dll", "realm v2"}});
    ASSERT_TRUE(check());
    EXPECT_EQ(read_file(game / "Patch.dll"), "realm v2");
    EXPECT_EQ(read_file(game / "realm-backup/Patch.dll"), "player's own");
}

// The written set follows the files: once the launcher's file is gone (taken back, or deleted), whatever the player
// puts at that path is theirs, is kept in realm-backup when the realm sends the path again, and comes back when the
// realm takes it back once more.
TEST_F(CheckTest, AFileThatIsNoLongerTheLaunchersIsThePlayersAgain) {
    game.write("plugin/foo.dll", "player foo");
    const std::vector<Listed> sent = {{"Game.exe", "MZ"}, {"plugin/foo.dll", "realm foo"}, {"plugin/bar.dll", "realm bar"},
                                      {"plugin/baz.dll", "realm baz"}};
    const std::vector<Listed> taken = {{"plugin/foo.dll", "realm foo"}, {"plugin/bar.dll", "realm bar"}};
    publish(sent);
    ASSERT_TRUE(check());
    // foo's original comes back and bar goes; baz is dropped without a word, and the player deletes it.
    std::filesystem::remove(game / "plugin/baz.dll");
    publish({{"Game.exe", "MZ"}}, taken);
    ASSERT_TRUE(check());
    EXPECT_EQ(read_file(game / "plugin/foo.dll"), "player foo");
    EXPECT_FALSE(std::filesystem::exists(game / "plugin/bar.dll"));
    EXPECT_EQ(testing::realm_keys(game.path()), std::set<std::string>{"game.exe"});

    game.write("plugin/bar.dll", "player bar");
    game.write("plugin/baz.dll", "player baz");
    publish(sent);
    ASSERT_TRUE(check());
    for (const char* name : {"foo", "bar", "baz"})
        EXPECT_EQ(read_file(game / "realm-backup/plugin" / (name + std::string(".dll"))), "player " + std::string(name));
    publish({{"Game.exe", "MZ"}}, {{"plugin/foo.dll", "realm foo"}, {"plugin/bar.dll", "realm bar"}, {"plugin/baz.dll", "realm baz"}});
    ASSERT_TRUE(check());
    for (const char* name : {"foo", "bar", "baz"})
        EXPECT_EQ(read_file(game / "plugin" / (name + std::string(".dll"))), "player " + std::string(name));
}

#ifndef _WIN32
// On Windows two names that differ only in letter case are one file; the launcher treats them so everywhere.
TEST_F(CheckTest, ANameThatDiffersOnlyInLetterCaseIsTheSameFile) {
    game.write("data/patch_d2.mpq", "player patch");
    game.write("Plugin/X.dll", "player x");
    game.write("BH.cfg", "player bh");
    publish({{"Data/Patch_D2.mpq", "realm patch"}, {"plugin/x.dll", "realm x"}, {"bh.cfg", "realm bh", true}});
    ASSERT_TRUE(check());
    EXPECT_EQ(read_file(game / "BH.cfg"), "player bh");
    EXPECT_EQ(read_file(game / "BH.cfg.realm-new"), "realm bh");
    EXPECT_EQ(status->snapshot().kept_notes,
              std::vector<std::string>{"Kept yours: bh.cfg (the realm's new copy is beside it as bh.cfg.realm-new)"});
    EXPECT_EQ(read_file(game / "data/patch_d2.mpq"), "realm patch");
    EXPECT_EQ(read_file(game / "realm-backup/data/patch_d2.mpq"), "player patch");
    EXPECT_EQ(read_file(game / "Plugin/X.dll"), "realm x");
    EXPECT_FALSE(std::filesystem::exists(game / "Data")) << "never a second file beside the player's";
    EXPECT_FALSE(std::filesystem::exists(game / "plugin"));
    EXPECT_EQ(check(), "Up to date. 3 files checked against the realm.");

    publish({{"Data/Patch_D2.mpq", "realm patch"}}, {{"PLUGIN/x.DLL", "realm x"}});
    ASSERT_TRUE(check());
    EXPECT_EQ(read_file(game / "Plugin/X.dll"), "player x") << "the player's original is back";
    EXPECT_FALSE(std::filesystem::exists(game / "realm-backup/Plugin/X.dll"));
}
#endif

// The same letter-case rules on an in-memory folder, under each system's names: Windows opens any case as the one
// file; on Linux the launcher finds the player's file whose name differs only in case. Either way the realm's
// copy goes over the player's, never beside it.
TEST_F(CheckTest, LetterCaseFollowsEitherSystemsRules) {
    using Names = testing::MemoryFileSystem::Names;
    for (const Names names : {Names::ExactCase, Names::AnyCase}) {
        SCOPED_TRACE(names == Names::AnyCase ? "Windows' names" : "Linux's names");
        testing::MemoryFileSystem fs(names);
        const std::filesystem::path folder = "/games/Winterhold";
        ASSERT_TRUE(fs.create_directories(launcher.path()));
        fs.put(folder / "data/patch_d2.mpq", "player patch");
        fs.put(folder / "Plugin/X.dll", "player x");
        fs.put(folder / "BH.cfg", "player bh");
        publish({{"Data/Patch_D2.mpq", "realm patch"}, {"plugin/x.dll", "realm x"}, {"bh.cfg", "realm bh", true}});
        context->system.files = &fs;
        ASSERT_TRUE(check_and_update(*context, manifest, folder));
        EXPECT_EQ(fs.bytes(folder / "BH.cfg"), "player bh");
        EXPECT_EQ(fs.bytes(folder / "BH.cfg.realm-new"), "realm bh");
        EXPECT_EQ(fs.bytes(folder / "data/patch_d2.mpq"), "realm patch");
        EXPECT_EQ(fs.bytes(folder / "realm-backup/data/patch_d2.mpq"), "player patch");
        EXPECT_EQ(fs.bytes(folder / "Plugin/X.dll"), "realm x");
        std::set<std::string> game_files;
        for (const auto& file : fs.files_below(folder))
            if (!file.starts_with("realm-backup/")) game_files.insert(ascii_lower(file));
        EXPECT_EQ(game_files, (std::set<std::string>{"bh.cfg", "bh.cfg.realm-new", "data/patch_d2.mpq", "plugin/x.dll",
                                                      "realmfiles.txt"}))
            << "never a second file beside the player's";
        EXPECT_EQ(check_and_update(*context, manifest, folder), "Up to date. 3 files checked against the realm.");

        publish({{"Data/Patch_D2.mpq", "realm patch"}}, {{"PLUGIN/x.DLL", "realm x"}});
        ASSERT_TRUE(check_and_update(*context, manifest, folder));
        EXPECT_EQ(fs.bytes(folder / "Plugin/X.dll"), "player x") << "the player's original is back";
        EXPECT_FALSE(fs.bytes(folder / "realm-backup/Plugin/X.dll"));
    }
}

// A fault at any one file operation of a check, for every one it makes: the player's files stay whole (in place or
// kept in realm-backup), and the next check brings the folder and its ledger to what a check without the fault
// leaves.
TEST_F(CheckTest, AFaultAtAnyFileOperationLosesNothingAndTheNextCheckRepairs) {
    const std::filesystem::path folder = "/games/Winterhold";
    testing::MemoryFileSystem start;
    ASSERT_TRUE(start.create_directories(launcher.path()));
    start.put(folder / "Patch.dll", "player's own dll");
    start.put(folder / "save/Hero.d2s", "hero");
    publish({{"Game.exe", "MZ v1"}, {"Plain.ini", "[Main]\r\nspeed=1\r\n", true}, {"settings.cfg", "a: 1\r\n", true}});
    context->system.files = &start;
    ASSERT_TRUE(check_and_update(*context, manifest, folder));
    // The player changes their settings; the realm's next patch changes everything and sends the player's dll.
    start.put(folder / "Plain.ini", "[Main]\r\nspeed=9\r\n");
    start.put(folder / "settings.cfg", "a: 2\r\n");
    publish({{"Game.exe", "MZ v2"},
             {"Data/Patch_D2.mpq", testing::pattern_bytes(300'000)},
             {"Patch.dll", "realm dll"},
             {"Plain.ini", "[Main]\r\nspeed=2\r\nsound=on\r\n", true},
             {"settings.cfg", "a: 3\r\n", true}});

    const auto contents = [&](const testing::MemoryFileSystem& fs) {
        std::map<std::string, std::string> files;
        for (const auto& file : fs.files_below(folder))
            if (file != "realm-backup/larkspire-ledger.txt") files[file] = sha256_bytes(*fs.bytes(folder / file)).substr(0, 12);
        return files;
    };
    // The ledger as it would be written whole, so two journals that say the same compare equal. A kept original's
    // hash is only a note ("-" when it could not be read then), so only that one is kept counts.
    const auto ledger_entries = [&](const testing::MemoryFileSystem& fs) {
        Ledger ledger = Ledger::parse(fs.bytes(folder / "realm-backup/larkspire-ledger.txt").value_or(""));
        const auto entries = ledger.entries();
        for (const auto& [key, entry] : entries)
            if (!entry.original.empty()) ledger.apply({LedgerChange::Kind::Original, key, {}, "kept"});
        return ledger.text();
    };
    testing::MemoryFileSystem clean(start);
    context->system.files = &clean;
    ASSERT_TRUE(check_and_update(*context, manifest, folder));
    const std::size_t operations = clean.calls();
    const auto wanted = contents(clean);
    const auto wanted_ledger = ledger_entries(clean);
    ASSERT_GT(operations, 20u);

    for (std::size_t n = 1; n <= operations; ++n) {
        SCOPED_TRACE("the fault at file operation " + std::to_string(n));
        testing::MemoryFileSystem fs(start);
        fs.fail_call = n;
        context->system.files = &fs;
        (void)check_and_update(*context, manifest, folder);

        const auto held = [&](const std::string& path, std::string_view text) {
            const auto bytes = fs.bytes(folder / path);
            return bytes && bytes->find(text) != std::string::npos;
        };
        EXPECT_TRUE(held("Patch.dll", "player's own dll") || held("realm-backup/Patch.dll", "player's own dll"));
        EXPECT_TRUE(held("Plain.ini", "speed=9"));
        EXPECT_TRUE(held("settings.cfg", "a: 2"));
        EXPECT_EQ(fs.bytes(folder / "save/Hero.d2s"), "hero");

        fs.fail_call.reset();
        const auto repaired = check_and_update(*context, manifest, folder);
        EXPECT_TRUE(repaired) << repaired.error().text;
        EXPECT_EQ(contents(fs), wanted);
        EXPECT_EQ(ledger_entries(fs), wanted_ledger);
        if (HasFailure()) break;  // one fault's story is enough to read
    }
}

// The look ahead reads the hash cache and its files' stamps through the job's own file system, and a Cancel of the
// job ends it as the runner's stop does.
TEST_F(CheckTest, TheLookAheadReadsThroughTheJobsFileSystemAndStopsWithTheJob) {
    const std::filesystem::path folder = "/games/Winterhold";
    testing::MemoryFileSystem fs;
    ASSERT_TRUE(fs.create_directories(launcher.path()));
    std::vector<Listed> files;
    for (int i = 0; i < 40; ++i) files.push_back({"Data/file" + std::to_string(i) + ".mpq", "realm " + std::to_string(i)});
    publish(files);
    context->system.files = &fs;
    ASSERT_TRUE(fs.create_directories(folder));
    ASSERT_TRUE(check_and_update(*context, manifest, folder));

    Runner runner;
    context->runner = &runner;
    const auto ahead = look_ahead(*context, folder);
    ASSERT_TRUE(ahead);
    LookAhead read = ahead->get();
    ASSERT_TRUE(read.read);
    EXPECT_EQ(read.stamps.size(), 40u);
    for (const auto& [key, stamp] : read.stamps) {
        const auto info = fs.stat(path_from_utf8(key));
        ASSERT_TRUE(stamp && info) << key;
        EXPECT_EQ(stamp->size, info->size) << key;
        EXPECT_EQ(stamp->modified_ms, info->modified_ms) << key;
    }
    // The check takes its stamps from it and reads no file again.
    CheckSeams seams;
    seams.hash = [this](const std::filesystem::path& file) {
        ++reads;
        return file_hasher(context->files())(file);
    };
    std::promise<LookAhead> given;
    given.set_value(std::move(read));
    seams.ahead = std::make_shared<std::future<LookAhead>>(given.get_future());
    reads = 0;
    EXPECT_EQ(check_and_update(*context, manifest, folder, seams), "Up to date. 40 files checked against the realm.");
    EXPECT_EQ(reads.load(), 0);

    // Each call takes a while: a Cancel soon after the start ends the look well before it has read every stamp.
    fs.latency = std::chrono::milliseconds(20);
    std::stop_source cancel;
    context->stop = cancel.get_token();
    const auto stopped = look_ahead(*context, folder);
    ASSERT_TRUE(stopped);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    cancel.request_stop();
    ASSERT_EQ(stopped->wait_for(std::chrono::seconds(2)), std::future_status::ready) << "it ended with the job";
    EXPECT_FALSE(stopped->get().read) << "a look cut short is not used";
    fs.latency = {};
    context->stop = {};
    context->runner = nullptr;
}

// A check that ends early (the site is down) still ends after its look ahead: nothing of the job reads its files
// once it has returned.
TEST_F(CheckTest, AFailedCheckEndsAfterItsLookAhead) {
    const std::filesystem::path folder = "/games/Winterhold";
    testing::MemoryFileSystem fs;
    ASSERT_TRUE(fs.create_directories(launcher.path()));
    ASSERT_TRUE(fs.create_directories(folder));
    std::vector<Listed> files;
    for (int i = 0; i < 40; ++i) files.push_back({"file" + std::to_string(i) + ".mpq", "realm " + std::to_string(i)});
    publish(files);
    context->system.files = &fs;
    ASSERT_TRUE(check_and_update(*context, manifest, folder));
    status->update([&](StatusData& data) { data.state.game_dir = folder.generic_string(); });

    site.server().set_faults({.status = 503});
    fs.latency = std::chrono::milliseconds(5);  // the look takes about 200 ms
    Runner runner;
    JobContext fresh = testing::job_context(site, launcher.path(), status);
    fresh.system.files = &fs;
    const Outcome outcome = run_jobs_now(std::move(fresh), {FullCheck{}}, &runner);
    EXPECT_EQ(outcome.kind, FailureKind::SiteRefused) << outcome.text;
    const std::size_t calls = fs.calls();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(fs.calls(), calls) << "the look went on reading after the job had ended";
}

// A file the system will not read is not a missing one, and a ledger it will not read is not an empty one: either
// way nothing of the player's is touched, and the check says which file.
TEST_F(CheckTest, WhatCannotBeReadIsLeftAlone) {
    const std::filesystem::path folder = "/games/Winterhold";
    const std::pair<std::string, std::string> cases[] = {
        {"Plain.ini", "Plain.ini was left as it is: it could not be read."},
        {"larkspire-ledger.txt", "Game.exe was left as it is: the launcher could not write its record of the game "
                                 "folder (Access is denied.)."},
    };
    for (const auto& [unreadable, text] : cases) {
        SCOPED_TRACE(unreadable);
        testing::MemoryFileSystem fs;
        ASSERT_TRUE(fs.create_directories(launcher.path()));
        ASSERT_TRUE(fs.create_directories(folder));
        publish({{"Game.exe", "MZ v1"}, {"Plain.ini", "[Main]\r\nspeed=1\r\n", true}});
        context->system.files = &fs;
        ASSERT_TRUE(check_and_update(*context, manifest, folder));
        fs.put(folder / "Plain.ini", "[Main]\r\nspeed=9\r\n");
        publish({{"Game.exe", "MZ v2"}, {"Plain.ini", "[Main]\r\nspeed=2\r\n", true}});
        fs.fail_path = unreadable;
        const auto checked = check_and_update(*context, manifest, folder);
        ASSERT_FALSE(checked);
        EXPECT_TRUE(checked.error().text.starts_with(text)) << checked.error().text;
        EXPECT_EQ(fs.bytes(folder / "Plain.ini"), "[Main]\r\nspeed=9\r\n");
        EXPECT_FALSE(fs.bytes(folder / "realm-backup/Game.exe")) << "the realm's own file is never kept as the player's";
    }
}

// An owned file larger than a settings file can be is never merged in memory: changed by both, the player's stays and
// the realm's comes beside it through its .part, as any large file comes.
TEST_F(CheckTest, ALargeOwnedFileChangedByBothIsKeptWithTheRealmsBesideIt) {
    const std::string ini_v1 = "[Main]\r\n" + std::string(3u << 20, ';');  // an INI, but of 3 MiB
    const std::string data_v1 = testing::pattern_bytes(3u << 20, 31);
    publish({{"Huge.ini", ini_v1, true}, {"Saves.dat", data_v1, true}});
    ASSERT_TRUE(check());
    game.write("Huge.ini", ini_v1 + "\r\nmine=1\r\n");
    game.write("Saves.dat", data_v1 + "mine");
    const std::string ini_v2 = ini_v1 + "\r\n[New]\r\nkey=1\r\n", data_v2 = testing::pattern_bytes(3u << 20, 32);
    publish({{"Huge.ini", ini_v2, true}, {"Saves.dat", data_v2, true}});
    EXPECT_EQ(check(), "Up to date. 2 of yours kept, with the realm's new copy beside each.");
    EXPECT_EQ(read_file(game / "Huge.ini"), ini_v1 + "\r\nmine=1\r\n");
    EXPECT_TRUE(read_file(game / "Huge.ini.realm-new") == ini_v2);
    EXPECT_TRUE(read_file(game / "Saves.dat") == data_v1 + "mine");
    EXPECT_TRUE(read_file(game / "Saves.dat.realm-new") == data_v2);
    EXPECT_FALSE(std::filesystem::exists(game / "Saves.dat.realm-new.part"));
}

TEST_F(CheckTest, FilesChangedByBothKeepWhatThePlayerChose) {
    const std::string layered_v1 = "[Schema]\r\nVersion=1\r\nPlayer=Screen\r\n[Screen]\r\nwindowed=true\r\n";
    publish({{"settings.cfg", "a: 1\r\n", true},
             {"Plain.ini", "[Main]\r\nspeed=1\r\n", true},
             {"d2gl.ini", layered_v1, true}});
    ASSERT_TRUE(check());
    game.write("settings.cfg", "a: 2\r\n");
    game.write("Plain.ini", "[Main]\r\nspeed=9\r\n");
    game.write("d2gl.ini", "[Schema]\r\nVersion=1\r\nPlayer=Screen\r\n[Screen]\r\nwindowed=false\r\n");
    publish({{"settings.cfg", "a: 3\r\n", true},
             {"Plain.ini", "[Main]\r\nspeed=2\r\nsound=on\r\n", true},
             {"d2gl.ini", "[Schema]\r\nVersion=2\r\nPlayer=Screen\r\n[Screen]\r\nwindowed=true\r\nfps=60\r\n", true}});

    EXPECT_EQ(check(), "2 files updated (1 KB), 1 of yours kept.");
    EXPECT_EQ(read_file(game / "settings.cfg"), "a: 2\r\n");
    EXPECT_EQ(read_file(game / "settings.cfg.realm-new"), "a: 3\r\n");
    EXPECT_EQ(read_file(game / "Plain.ini"), "[Main]\r\nspeed=9\r\nsound=on\r\n");
    EXPECT_NE(read_file(game / "d2gl.ini").find("fps=60"), std::string::npos) << "the realm's new version is in place";
    EXPECT_NE(read_file(game / "settings/d2gl.ini").find("windowed=false"), std::string::npos);
    EXPECT_EQ(status->snapshot().kept_notes,
              std::vector<std::string>{"Kept yours: settings.cfg (the realm's new copy is beside it as settings.cfg.realm-new)"});

    // When the player's file catches up with the realm's, the beside-copy goes.
    game.write("settings.cfg", "a: 3\r\n");
    ASSERT_TRUE(check());
    EXPECT_FALSE(std::filesystem::exists(game / "settings.cfg.realm-new"));
    EXPECT_TRUE(status->snapshot().kept_notes.empty());
}

TEST_F(CheckTest, AdoptsAFileThatAlreadyHoldsTheRealmsContent) {
    game.write("d2gl.ini", "[Screen]\r\n");
    publish({{"d2gl.ini", "[Screen]\r\n", true}});
    EXPECT_EQ(check(), "Up to date.");
    EXPECT_EQ(downloads(), 0u);
    const Ledger ledger = testing::ledger_of(game.path());
    ASSERT_TRUE(ledger.find("d2gl.ini"));
    EXPECT_EQ(ledger.find("d2gl.ini")->seen.at(site.address()), manifest.files[0].sha256);
}

TEST_F(CheckTest, AFileInUseCutsTheRunShort) {
    publish({{"Game.exe", "MZ"}, {"Other.dll", "dll"}});
    ASSERT_TRUE(check());
    const std::string fingerprint = read_file(game / "RealmFiles.txt");
    publish({{"Game.exe", "MZ v2"}, {"Other.dll", "dll v2"}});
    testing::FailingFileSystem fs{testing::disk()};
    fs.fail_replace = testing::in_use;
    const auto requests = downloads();
    EXPECT_EQ(check(&fs), std::unexpected(std::string(
                              "Game.exe is in use. Close the game first, then check the files again. 0 of 2 files came down.")));
    EXPECT_EQ(downloads(), requests + 1) << "the files after it are not tried";
    EXPECT_EQ(read_file(game / "RealmFiles.txt"), fingerprint) << "written only after a clean run";
    EXPECT_FALSE(status->snapshot().up_to_date);
}

// Every step the check takes on the way to replacing a player's file can fail; each failure leaves the file as
// it was, and says which file and why.
TEST_F(CheckTest, AStepThatFailsLeavesThePlayersFileAlone) {
    game.write("Patch.dll", "player's own");
    publish({{"Patch.dll", "realm v1"}});
    using Step = std::optional<platform::SystemError> testing::FailingFileSystem::*;
    const std::pair<Step, std::string> cases[] = {
        {&testing::FailingFileSystem::fail_make, "could not be made (Access is denied)."},
        {&testing::FailingFileSystem::fail_exists,
         "Patch.dll was not replaced: it could not be looked at (Access is denied)."},
        {&testing::FailingFileSystem::fail_copy,
         "Patch.dll was not replaced: its original could not be kept in realm-backup (Access is denied)."},
        {&testing::FailingFileSystem::fail_open, "Patch.dll.part could not be written (Access is denied)."},
        {&testing::FailingFileSystem::fail_replace, "Windows refused to replace Patch.dll (access denied)"},
    };
    for (const auto& [step, text] : cases) {
        testing::FailingFileSystem fs{testing::disk()};
        fs.*step = testing::denied;
        const auto checked = check(&fs);
        ASSERT_FALSE(checked) << text;
        EXPECT_NE(checked.error().find(text), std::string::npos) << checked.error();
        EXPECT_EQ(read_file(game / "Patch.dll"), "player's own") << text;
    }
    ASSERT_TRUE(check());
    EXPECT_EQ(read_file(game / "Patch.dll"), "realm v1");
    EXPECT_EQ(read_file(game / "realm-backup/Patch.dll"), "player's own");
}

TEST_F(CheckTest, AStoppedDownloadIsOneFailureAndResumesNextTime) {
    publish({{"Big.mpq", testing::pattern_bytes(400'000)}, {"Small.txt", "small"}});
    site.server().set_faults({.drop_after = 100'000});
    const auto stopped = check();
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().starts_with("Big.mpq: The download stopped (")) << stopped.error();
    EXPECT_TRUE(stopped.error().ends_with(" 1 of 2 files came down; the next check tries the rest.")) << stopped.error();
    EXPECT_FALSE(std::filesystem::exists(game / "RealmFiles.txt"));

    site.server().set_faults({});
    // What came now is what the .part did not hold.
    const auto resumed = check();
    EXPECT_EQ(resumed.value_or(resumed.error()), "Updated 1 file (391 KB; 293 KB came down) from the realm.");
    const auto requests = site.server().file_requests();
    EXPECT_TRUE(requests.back().range.starts_with("bytes=")) << "resumed from the .part file";
    EXPECT_EQ(read_file(game / "Big.mpq"), testing::pattern_bytes(400'000));
    EXPECT_TRUE(std::filesystem::exists(game / "RealmFiles.txt"));
}

// A changed large file comes by its chunks: what the realm's older copy holds is taken from it, and only the runs
// that changed are asked for, in closed ranges. A site that will not answer with the range asked, or a chunk list
// that does not match the file, gets the file fetched whole, and it still arrives right.
TEST_F(CheckTest, AChangedLargeFileBringsDownOnlyWhatChanged) {
    std::string now = testing::pattern_bytes(20u << 20);
    publish({{"d2data.mpq", now}});
    ASSERT_TRUE(check());
    const auto scattered = [](std::string bytes, int seed) {
        for (int i = 0; i < 6; ++i)
            bytes.replace((1u + 3u * i) << 20, 64u << 10, testing::pattern_bytes(64u << 10, seed * 10 + i));
        return bytes;
    };
    const auto in_place = [](std::string bytes, int seed) {
        return bytes.replace(9u << 20, 1u << 20, testing::pattern_bytes(1u << 20, seed));
    };
    const auto inserted = [](std::string bytes, int seed) {
        return bytes.insert(9u << 20, testing::pattern_bytes(1u << 20, seed));
    };
    enum class Way { Chunks, Whole };
    struct Case {
        const char* name;
        std::function<std::string(std::string, int)> change;
        std::uint64_t changed;    // bytes that differ from the copy the player holds
        std::uint64_t allowance;  // what may come down beyond them
        bool inline_chunks;       // the chunk list in the manifest, as realms first published
        bool lying_list;
        Way way;
    };
    // Each piece costs the chunks around it and the index: a few small chunks, or about two large ones.
    const Case cases[] = {
        {"1 MiB in place", in_place, 1u << 20, 256u << 10, false, false, Way::Chunks},
        {"1 MiB inserted", inserted, 1u << 20, 256u << 10, false, false, Way::Chunks},
        {"6 scattered 64 KiB pieces", scattered, 6u * (64u << 10), 6u * (128u << 10) + (40u << 10), false, false, Way::Chunks},
        {"1 MiB in place, listed in the manifest", in_place, 1u << 20, 2u << 20, true, false, Way::Chunks},
        {"6 scattered pieces, listed in the manifest", scattered, 6u * (64u << 10), 6u << 20, true, false, Way::Chunks},
        {"a chunk list that lies", in_place, 1u << 20, 0, true, true, Way::Whole},
    };
    int seed = 100;
    for (const Case& c : cases) {
        const std::string next = c.change(now, seed++);
        manifest = *parse_manifest(site.publish({.files = {{"d2data.mpq", next}}, .inline_chunks = c.inline_chunks}));
        if (c.lying_list) {
            auto& chunk = manifest.files[0].chunks.chunks[manifest.files[0].chunks.chunks.size() / 2];
            chunk.hash = sha256_digest_of("lie");
        }
        const std::uint64_t sent_before = site.server().file_bytes_sent();
        const auto checked = check();
        EXPECT_TRUE(checked && checked->starts_with("Updated 1 file (2")) << c.name << ": " << (checked ? *checked : checked.error());
        EXPECT_TRUE(read_file(game / "d2data.mpq") == next) << c.name;
        const std::uint64_t came_down = site.server().file_bytes_sent() - sent_before;
        if (c.way == Way::Chunks) {
            EXPECT_LE(came_down, c.changed + c.allowance) << c.name;
            // The closing line says what came down.
            EXPECT_TRUE(checked && checked->find("; " + format_size(came_down) + " came down) from the realm.") !=
                                       std::string::npos)
                << c.name << ": " << (checked ? *checked : "") << " with " << came_down;
        } else {
            const auto requests = site.server().file_requests();
            EXPECT_EQ(requests.back().range, "") << c.name;
            EXPECT_GE(came_down, next.size()) << c.name;
        }
        // The new copy's chunks are kept for its next update, the old copy's go.
        EXPECT_EQ(std::filesystem::exists(chunk_list_path(launcher.path(), sha256_bytes(next))), !c.lying_list) << c.name;
        EXPECT_FALSE(std::filesystem::exists(chunk_list_path(launcher.path(), sha256_bytes(now)))) << c.name;
        now = next;
    }
}

// A disk where each megabyte of a copy takes a tenth of a second: keeping a large original takes seconds.
class SlowCopies : public testing::WrappingFileSystem {
public:
    using WrappingFileSystem::WrappingFileSystem;
    std::expected<void, platform::SystemError> copy(const std::filesystem::path& a, const std::filesystem::path& b,
                                                    const platform::CopyProgress& chunk = {}) override {
        return WrappingFileSystem::copy(a, b, [&](std::uint64_t size) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return chunk ? chunk(size) : true;
        });
    }
};

// A stop while a player's original is kept in realm-backup ends the check within moments: the original stays, no
// part of its copy is left, and the next check keeps it whole before replacing it.
TEST_F(CheckTest, AStopWhileAnOriginalIsKeptEndsAtOnce) {
    const std::string original = testing::pattern_bytes(40u << 20, 7);
    game.write("d2data.mpq", original);
    publish({{"d2data.mpq", "the realm's"}});
    SlowCopies slow{testing::disk()};
    std::stop_source stop;
    context->stop = stop.get_token();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(check(&slow));
    const auto took = std::chrono::steady_clock::now() - started;
    stopper.join();
    EXPECT_EQ(last_kind, FailureKind::Stopped);
    EXPECT_LT(took, std::chrono::seconds(2)) << "the copy would take four";
    EXPECT_TRUE(read_file(game / "d2data.mpq") == original);
    EXPECT_FALSE(std::filesystem::exists(game / "realm-backup/d2data.mpq"));
    EXPECT_FALSE(std::filesystem::exists(game / "realm-backup/d2data.mpq.part"));
    context->stop = {};
    ASSERT_TRUE(check());
    EXPECT_TRUE(read_file(game / "realm-backup/d2data.mpq") == original);
    EXPECT_EQ(read_file(game / "d2data.mpq"), "the realm's");
}

// A poll that heard an older list before the check brought the folder up to the newest no longer says an update
// is out.
TEST_F(CheckTest, ACheckThatBringsTheFolderUpToDateAgesAnOlderPoll) {
    publish({{"Game.exe", "MZ r1"}});
    status->update([&](StatusData& data) { data.polled = PollResult{site.address(), "r1's fingerprint", "r1"}; });
    publish({{"Game.exe", "MZ r2"}});
    ASSERT_TRUE(check());
    const StatusData data = status->snapshot();
    EXPECT_FALSE(update_is_out(data, data.polled, site.address()));
    EXPECT_EQ(home_status(data, data.polled, site.address()).text, "Up to date");
}

// A download by chunks that stops keeps its .part to the last chunk it checked; the next check goes on from there,
// asking only for what is still missing.
TEST_F(CheckTest, AStoppedDownloadByChunksGoesOnFromItsPart) {
    const std::string v1 = testing::pattern_bytes(20u << 20);
    publish({{"d2data.mpq", v1}});
    ASSERT_TRUE(check());
    std::string v2 = v1;
    v2.replace(2u << 20, 6, "early!");
    v2.replace(15u << 20, 5, "late!");
    publish({{"d2data.mpq", v2}});
    site.server().set_faults({.drop_after = 15u << 20});  // the second run of missing chunks never comes
    const auto stopped = check();
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().starts_with("d2data.mpq: The download stopped (")) << stopped.error();
    const auto part = game / "d2data.mpq.part";
    ASSERT_TRUE(std::filesystem::exists(part));
    EXPECT_GT(std::filesystem::file_size(part), 2u << 20) << "the chunks before the stop are kept";
    EXPECT_EQ(read_file(game / "d2data.mpq"), v1) << "the old copy stays until the new one is whole";

    site.server().set_faults({});
    const std::uint64_t sent_before = site.server().file_bytes_sent();
    const auto resumed = check();
    EXPECT_TRUE(resumed && resumed->starts_with("Updated 1 file (20 MB; ")) << (resumed ? *resumed : resumed.error());
    EXPECT_EQ(read_file(game / "d2data.mpq"), v2);
    EXPECT_LE(site.server().file_bytes_sent() - sent_before, 2u * FINE_CHUNKS.max + (40u << 10)) << "the index, a chunk";
}

// A large file of the player's is never read for its chunks: their own file where the realm puts one (kept in
// realm-backup first), or one the realm lets the player own. Either of the realm's copies comes whole.
TEST_F(CheckTest, APlayersLargeFileIsNeverReadForChunks) {
    const std::string realms = testing::pattern_bytes(20u << 20, 21);
    std::string players = realms;
    players.replace(1u << 20, 10, "the player");  // all but one of its chunks are the realm's
    const std::string owned_v1 = testing::pattern_bytes(20u << 20, 22);
    std::string owned_v2 = owned_v1;
    owned_v2.replace(5u << 20, 4, "new!");
    publish({{"Patch.mpq", owned_v1, true}});
    ASSERT_TRUE(check());
    game.write("d2data.mpq", players);

    publish({{"d2data.mpq", realms}, {"Patch.mpq", owned_v2, true}});
    const std::size_t first = site.server().file_requests().size();
    const std::uint64_t sent_before = site.server().file_bytes_sent();
    const auto checked = check();
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_TRUE(read_file(game / "d2data.mpq") == realms);
    EXPECT_TRUE(read_file(game / "realm-backup/d2data.mpq") == players);
    EXPECT_TRUE(read_file(game / "Patch.mpq") == owned_v2);
    const auto requests = site.server().file_requests();
    for (std::size_t i = first; i < requests.size(); ++i) EXPECT_EQ(requests[i].range, "") << i;
    EXPECT_GE(site.server().file_bytes_sent() - sent_before, realms.size() + owned_v2.size());
}

// An update the drive cannot hold does not start: the room it needs is each file it brings down (less what a
// stopped download left) and each original of the player's it keeps first; one byte short, nothing changes.
TEST_F(CheckTest, AnUpdateTheDriveCannotHoldDoesNotStart) {
    publish({{"Game.exe", "MZ v1"}});
    ASSERT_TRUE(check());
    game.write("Patch.dll", std::string(5000, 'p'));  // the player's own, kept in realm-backup before it is replaced
    const std::string big = testing::pattern_bytes(100'000);
    game.write("Data/Big.mpq.part", big.substr(0, 40'000));
    publish({{"Game.exe", "MZ v1"}, {"Patch.dll", std::string(3000, 'r')}, {"Data/Big.mpq", big}});
    const std::uint64_t needed = 3000 + 5000 + (100'000 - 40'000);

    space.bytes = needed - 1;
    const std::size_t requests = downloads();
    EXPECT_EQ(check(), std::unexpected(no_room_text(needed, needed - 1)));
    EXPECT_EQ(no_room_text(needed, needed - 1),
              "The update needs 1 KB more free space on the game's drive (67 KB to bring down and keep, 67 KB free), so "
              "nothing was changed.");
    EXPECT_EQ(downloads(), requests);
    EXPECT_EQ(read_file(game / "Patch.dll"), std::string(5000, 'p'));
    EXPECT_FALSE(std::filesystem::exists(game / "realm-backup/Patch.dll"));
    EXPECT_EQ(read_file(game / "Data/Big.mpq.part"), big.substr(0, 40'000)) << "what came down before is kept";

    space.bytes = needed;
    EXPECT_TRUE(check());
    EXPECT_TRUE(read_file(game / "Data/Big.mpq") == big);
    EXPECT_EQ(read_file(game / "realm-backup/Patch.dll"), std::string(5000, 'p'));
}

// Above the player's threshold an update waits for their click, saying its size; below it, or asked for, it comes.
TEST_F(CheckTest, AnUpdateAboveThePlayersThresholdWaitsForTheirClick) {
    publish({{"Game.exe", "MZ v1"}});
    ASSERT_TRUE(check());
    status->update([](StatusData& data) { data.state.ask_above = 1; });  // MB

    const std::string big = testing::pattern_bytes(3u << 20);
    publish({{"Game.exe", "MZ v1"}, {"Data/Big.mpq", big}});
    const std::size_t requests = downloads();
    EXPECT_EQ(check(), waiting_update_text(big.size()));
    EXPECT_EQ(waiting_update_text(big.size()), "An update of 3 MB waits for you: press Update when you want it to come down.");
    EXPECT_EQ(downloads(), requests);
    EXPECT_FALSE(std::filesystem::exists(game / "Data/Big.mpq"));
    EXPECT_EQ(status->snapshot().waiting_update, big.size());
    EXPECT_FALSE(status->snapshot().up_to_date);

    // Pressed with too little room: nothing comes, the page says why, and the button stays for one press later.
    space.bytes = 1u << 20;
    const auto no_room = check(nullptr, false, true);
    ASSERT_FALSE(no_room);
    EXPECT_TRUE(no_room.error().starts_with("The update needs ")) << no_room.error();
    EXPECT_EQ(status->snapshot().waiting_update, big.size());
    status->update([&](StatusData& data) { data.outcome = failed(no_room.error(), FailureKind::DiskFull); });
    EXPECT_EQ(home_status(status->snapshot(), std::nullopt, site.address()),
              (HomeStatus{"An update is out", Colour::Amber, no_room.error()}));
    space.bytes.reset();

    EXPECT_EQ(check(nullptr, false, true), "Updated 1 file (3 MB) from the realm.");
    EXPECT_TRUE(read_file(game / "Data/Big.mpq") == big);
    EXPECT_EQ(status->snapshot().waiting_update, 0u);

    publish({{"Game.exe", "MZ v2, small"}, {"Data/Big.mpq", big}});
    EXPECT_EQ(check(), "Updated 1 file (1 KB) from the realm.") << "below the threshold it comes by itself";
}

TEST_F(CheckTest, AMissingGameFolderChangesNothing) {
    publish({{"Game.exe", "MZ"}});
    const auto gone = game.path() / "gone";
    EXPECT_EQ(check_and_update(*context, manifest, gone, {}),
              std::unexpected(Failure{FailureKind::Other, "The game folder " + gone.string() +
                                                              " is not there any more. Install again to choose it."}));
    EXPECT_FALSE(std::filesystem::exists(launcher / "files.txt"));
}

}  // namespace
}  // namespace larkspire
