// A kill before every change and a fault at every call, on the file system in memory, of each job that changes a
// game folder or the launcher: the check (replacing, merging and taking back), the install, an update by chunks and
// the self-update. After each, nothing of the player's is lost, and the same job run again on what was left ends
// where a run that was never broken ends.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app/jobs/check.h"
#include "app/jobs/install_job.h"
#include "app/files/launcher_files.h"
#include "app/jobs/self_update.h"
#include "core/chunks.h"
#include "net/sha256.h"
#include "realm/fake_game.h"
#include "support/fake_platform.h"
#include "support/job_context.h"
#include "support/killing_file_system.h"
#include "support/ledger.h"
#include "support/memory_file_system.h"
#include "support/realm_site.h"
#include "support/test_system.h"

namespace larkspire {
namespace {

namespace fs = std::filesystem;
using testing::MemoryFileSystem;

class EveryCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.start());
        context.emplace(testing::job_context(site, launcher.path(), status));
        context->lock_wait = std::chrono::milliseconds(0);
        ASSERT_TRUE(start.create_directories(launcher.path()));
        ASSERT_TRUE(start.create_directories(game));
        LauncherState installed;
        installed.game_dir = game.generic_string();
        installed.installed = true;
        ASSERT_TRUE(write_state(launcher.path(), installed, start));
    }

    // The job's context on these files, with the realm's state as they hold it, as a launcher starting now has it;
    // or, in the same launcher after a fault, as the last job left it in memory.
    void use(platform::FileSystem& fs) {
        context->system.files = &fs;
        if (same_launcher) return;
        const LauncherState state = read_state(launcher.path(), fs);
        status->update([&](StatusData& data) { data.state = state; });
    }
    bool same_launcher = false;

    void publish(const testing::Publication& published) {
        manifest = *parse_manifest(site.publish(published));
    }

    // What a folder holds, by relative path and content hash; its ledger as it reads whole (a kept original's hash
    // is only a note, so only that one is kept counts).
    static std::vector<std::string> split_lines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    static std::map<std::string, std::string> picture(const MemoryFileSystem& fs, const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& file : fs.files_below(folder)) {
            if (file == "realm-backup/larkspire-ledger.txt") {
                Ledger ledger = Ledger::parse(*fs.bytes(folder / file));
                for (const auto& [key, entry] : ledger.entries())
                    if (!entry.original.empty()) ledger.apply({LedgerChange::Kind::Original, key, {}, "kept"});
                // An empty "left" says what no line says: the launcher left nothing of its own there.
                std::string text;
                for (const auto& line : split_lines(ledger.text()))
                    if (!(line.starts_with("left\t") && line.ends_with("\t\t\t"))) text += line + "\n";
                files[file] = text;
            } else {
                files[file] = sha256_bytes(*fs.bytes(folder / file)).substr(0, 12);
            }
        }
        return files;
    }

    // Runs the job on a copy of `start` killed before each of its changes in turn, then with a fault at each of its
    // calls in turn. After each, `whole` says the player's files are all there, and the job run again on the same
    // files (the kill's or the fault's) must succeed and leave `folders` as an unbroken run leaves them.
    // A folder of hints (kept chunk lists) may miss what the unbroken run left, which only saves work, but holds
    // nothing more.
    void break_at_every_call(const std::vector<fs::path>& folders,
                             const std::function<bool(platform::FileSystem&)>& job,
                             const std::function<void(const MemoryFileSystem&, const std::string&)>& whole,
                             const std::optional<fs::path>& hints = std::nullopt) {
        MemoryFileSystem clean(start);
        ASSERT_TRUE(job(clean)) << "the unbroken run";
        std::vector<std::map<std::string, std::string>> wanted;
        for (const auto& folder : folders) wanted.push_back(picture(clean, folder));
        const auto wanted_hints = hints ? picture(clean, *hints) : std::map<std::string, std::string>{};
        // After a kill the next run is a launcher started again; after a fault, the same one.
        const auto ends_as_unbroken = [&](MemoryFileSystem& fs, const std::string& when, bool same) {
            whole(fs, when);
            same_launcher = same;
            EXPECT_TRUE(job(fs)) << when << ": the next run failed";
            same_launcher = false;
            for (std::size_t i = 0; i < folders.size(); ++i)
                EXPECT_EQ(picture(fs, folders[i]), wanted[i]) << when << ": the next run did not end as an unbroken one";
            if (hints) {
                for (const auto& [file, content] : picture(fs, *hints))
                    EXPECT_EQ(wanted_hints.count(file) ? wanted_hints.at(file) : "", content) << when << ": " << file;
            }
        };

        int kills = 0;
        for (int n = 1; n < 10'000 && !HasFailure(); ++n) {
            MemoryFileSystem fs(start);
            if (!testing::killed_in_place_at(n, fs, [&](platform::FileSystem& dying) { (void)job(dying); })) break;
            ++kills;
            ends_as_unbroken(fs, "killed before change " + std::to_string(n), false);
        }
        EXPECT_GT(kills, 3) << "the job changes the files at every step";

        MemoryFileSystem counted(start);
        std::vector<std::string> trace;
        counted.trace = &trace;
        (void)job(counted);
        for (std::size_t n = 1; n <= trace.size() && !HasFailure(); ++n) {
            MemoryFileSystem fs(start);
            fs.fail_call = n;
            (void)job(fs);
            fs.fail_call.reset();
            ends_as_unbroken(fs, "a fault at call " + std::to_string(n) + " (" + trace[n - 1] + ")", true);
        }
    }

    // Each of the player's files is where it was, or kept in realm-backup.
    std::function<void(const MemoryFileSystem&, const std::string&)> players_files_in(const fs::path& folder) {
        return [this, folder](const MemoryFileSystem& fs, const std::string& when) {
            for (const auto& [relative, content] : players)
                EXPECT_TRUE(fs.bytes(folder / relative) == content ||
                            fs.bytes(folder / "realm-backup" / relative) == content)
                    << when << ": " << relative;
        };
    }
    void player_has(const std::string& relative, const std::string& content) {
        start.put(game / relative, content);
        players[relative] = content;
    }
    bool check_on(platform::FileSystem& fs) {
        use(fs);
        const auto checked = check_and_update(*context, manifest, game);
        if (!checked) last_failure = checked.error().text;
        return checked.has_value();
    }
    std::string last_failure;

    testing::RealmSite site;
    testing::TempFolder launcher;
    std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    std::optional<JobContext> context;
    Manifest manifest;
    const fs::path game = "/games/Winterhold";
    MemoryFileSystem start;
    std::map<std::string, std::string> players;
};

TEST_F(EveryCallTest, ACheckThatReplacesMergesAndTakesBack) {
    player_has("Game.exe", "the player's game");
    player_has("D2gfx.dll", "the player's gfx");
    publish({.files = {{"Game.exe", "realm game 1"}, {"D2gfx.dll", "realm gfx"}, {"plugin/old.dll", "realm old"},
                       {"d2mod.ini", "[Main]\r\na=1\r\n", true}}});
    ASSERT_TRUE(check_on(start));
    player_has("Patch.mpq", "the player's patch");
    start.put(game / "d2mod.ini", "[Main]\r\na=2\r\n");
    publish({.files = {{"Game.exe", "realm game 2"}, {"Patch.mpq", "realm patch"}, {"plugin/new.dll", "realm new"},
                       {"d2mod.ini", "[Main]\r\na=1\r\n[New]\r\nb=1\r\n", true}},
             .taken_back = {{"D2gfx.dll", "realm gfx"}, {"plugin/old.dll", "realm old"}}});
    break_at_every_call({game}, [&](platform::FileSystem& fs) { return check_on(fs); }, players_files_in(game));
}

TEST_F(EveryCallTest, AnUpdateByChunks) {
#ifdef _WIN32
    // The same code runs in the Linux build; under Wine, a copy of a 17 MiB folder for every call takes minutes.
    GTEST_SKIP() << "run in the Linux build";
#endif
    const std::string v1 = testing::pattern_bytes(CHUNKED_FROM + (1u << 20), 3);
    std::string v2 = v1;
    v2.replace(5u << 20, 64u << 10, testing::pattern_bytes(64u << 10, 4));
    v2.insert(12u << 20, testing::pattern_bytes(300u << 10, 5));
    publish({.files = {{"Game.exe", "realm game"}, {"d2data.mpq", v1}}});
    ASSERT_TRUE(check_on(start)) << "[" << last_failure << "]";
    publish({.files = {{"Game.exe", "realm game"}, {"d2data.mpq", v2}}});
    const std::uint64_t sent_before = site.server().file_bytes_sent();
    MemoryFileSystem probe(start);
    ASSERT_TRUE(check_on(probe));
    ASSERT_LT(site.server().file_bytes_sent() - sent_before, 4u << 20) << "it came by its chunks";
    EXPECT_EQ(probe.bytes(game / "d2data.mpq"), v2);
    break_at_every_call(
        {game}, [&](platform::FileSystem& fs) { return check_on(fs); },
        [&](const MemoryFileSystem& fs, const std::string& when) {
            const auto there = fs.bytes(game / "d2data.mpq");
            EXPECT_TRUE(there == v1 || there == v2) << when << ": the archive is one build or the other";
        },
        launcher.path() / "chunks");
}

TEST_F(EveryCallTest, AnInstallIntoANewFolder) {
    // A clean 1.10f folder, made on the disk and taken into memory whole.
    testing::TempFolder made;
    ASSERT_TRUE(realm::make_fake_game(made.path()));
    const fs::path source = "/games/Diablo II", target = "/games/Realm copy";
    const auto listed = testing::disk().list(made.path());
    ASSERT_TRUE(listed);
    for (const auto& file : *listed) start.put(source / file.name, *testing::disk().read(made.path() / file.name));
    ASSERT_TRUE(write_state(launcher.path(), {}, start));
    publish({.files = {{"Game.exe", "realm game"}, {"plugin/x.dll", "realm x"}, {"d2gl.ini", "[a]\r\n", true}}});
    const std::string players_game = *start.bytes(source / "Game.exe");
    const auto install = [&](platform::FileSystem& fs) {
        use(fs);
        return run_install(*context, {source, target, 0, false, false, false}, {.elevated = nullptr, .check = {}})
                   .tone != Tone::Failed;
    };
    break_at_every_call({target}, install, [&](const MemoryFileSystem& fs, const std::string& when) {
        EXPECT_EQ(fs.bytes(source / "Game.exe"), players_game) << when << ": the 1.10f folder is left alone";
    });
}

TEST_F(EveryCallTest, TheSelfUpdate) {
    const std::string new_build = testing::read_file(LARKSPIRE_TEST_GAME);
    const std::string hash = site.add_file(new_build);
    site.publish({.extra = {{"launcher", {{"sha256", hash}, {"size", new_build.size()}}}}});
    manifest = *parse_manifest(testing::read_file(site.folder() / "manifest.json"));
    const fs::path apps = "/apps", exe = apps / "larkspire.exe";
    start.put(exe, "the running build");
    testing::RecordingStarter starter;
    context->system.processes = &starter;
    const auto update = [&](platform::FileSystem& fs) {
        use(fs);
        return update_launcher(*context, manifest, {exe, false}).has_value();
    };
    break_at_every_call({apps}, update, [&](const MemoryFileSystem& fs, const std::string& when) {
        const auto running = fs.bytes(exe), aside = fs.bytes(aside_path(exe));
        EXPECT_TRUE(running == new_build || running == "the running build" || aside == "the running build")
            << when << ": a build is always there to start";
        if (running == new_build) {
            EXPECT_TRUE(fs.is_executable(exe)) << when;
        }
    });
}

}  // namespace
}  // namespace larkspire
