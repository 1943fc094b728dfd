#include "app/jobs/install_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>
#include <fmt/format.h>

#include "app/jobs/check.h"
#include "app/files/launcher_files.h"
#include "core/names.h"
#include "net/sha256.h"
#include "realm/fake_game.h"
#include "support/test_system.h"
#include "support/failing_file_system.h"
#include "support/job_context.h"
#include "support/ledger.h"
#include "support/printers.h"
#include "support/realm_site.h"

namespace larkspire {

namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;

// Windows Security as a script: what it was asked, and how each run ends.
class ScriptedRunner : public platform::ElevatedStarter {
public:
    platform::ElevatedEnding ending{platform::ElevatedEnding::Kind::Exited, 0};
    std::vector<std::string> parameters;
    std::chrono::milliseconds limit{0};

    bool has_windows_security() const override { return true; }
    platform::ElevatedEnding run(const fs::path&, std::string_view given, std::uintptr_t,
                                 std::chrono::milliseconds wait) override {
        parameters.emplace_back(given);
        limit = wait;
        return ending;
    }
};

// Counts the copies the install makes.
class CountingFileSystem : public testing::FailingFileSystem {
public:
    CountingFileSystem() : FailingFileSystem(testing::disk()) {}
    std::vector<std::string> copied;
    std::expected<void, platform::SystemError> copy(const fs::path& from, const fs::path& to,
                                                    const platform::CopyProgress& chunk) override {
        copied.push_back(from.filename().string());
        return FailingFileSystem::copy(from, to, chunk);
    }
};

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.start());
        context.emplace(testing::job_context(site, launcher.path(), status));
        ASSERT_TRUE(realm::make_fake_game(source(), {.archive_bytes = 3 << 20}));
        site.publish({.files = {{"Patch_D2.mpq", "realm patch"}}});
    }

    fs::path source() const { return work / "Diablo II"; }
    fs::path target() const { return work / "Winter"; }

    Outcome install(InstallRequest request, platform::FileSystem* fs = nullptr) {
        context->system.files = fs ? fs : &testing::disk();
        context->system.space = &space;
        InstallSeams seams;
        seams.elevated = &runner;
        return run_install(*context, request, seams);
    }
    InstallRequest copy_request() const { return {source(), target(), 0, false, false, false}; }
    LauncherState state() const { return status->snapshot().state; }

    testing::RealmSite site;
    TempFolder work, launcher;
    std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    std::optional<JobContext> context;
    ScriptedRunner runner;
    testing::SetSpace space;  // none: the system cannot say
};

TEST_F(InstallTest, CopiesACleanFolderLeavingTheSourceAloneAndRecordsTheGame) {
    work.write("Diablo II/save/Hero.d2s", "hero");
    work.write("Diablo II/d2.log", "log");
    work.write("Diablo II/Plugin/a.dll", "plugin");
    const Outcome outcome = install(copy_request());
    EXPECT_EQ(outcome, (Outcome{Tone::Success, "Updated 1 file (1 KB) from the realm."}));
    EXPECT_EQ(read_file(target() / "Patch_D2.mpq"), "realm patch");
    EXPECT_EQ(read_file(target() / "Plugin/a.dll"), "plugin");
    EXPECT_EQ(fs::file_size(target() / "d2data.mpq"), 3u << 20);
    EXPECT_FALSE(fs::exists(target() / "save"));
    EXPECT_FALSE(fs::exists(target() / "d2.log"));
    EXPECT_FALSE(fs::exists(source() / "Patch_D2.mpq"));
    EXPECT_TRUE(fs::exists(target() / "RealmFiles.txt"));

    const LauncherState recorded = state();
    EXPECT_EQ(recorded.game_dir, utf8_of(target()));
    EXPECT_TRUE(recorded.installed);
    EXPECT_FALSE(recorded.in_place);
    EXPECT_EQ(recorded.played, false);
    EXPECT_EQ(recorded.copying_to, "");
    EXPECT_EQ(read_state(launcher.path(), testing::disk()), recorded);
    EXPECT_TRUE(runner.parameters.empty());  // Windows Security was not asked
}

TEST_F(InstallTest, RefusesWithTheSentenceAndTouchesNothing) {
    fs::create_directories(work / "Nonempty/empty folder");
    struct Case {
        const char* what;
        InstallRequest request;
        std::string text;
    };
    const Case cases[] = {
        {"inside the source", {source(), source() / "Realm", 0, false, false, false},
         "The new folder cannot be inside the 1.10f folder, or the other way round."},
        {"the source's parent", {source(), work.path(), 0, false, false, false},
         "The new folder cannot be inside the 1.10f folder, or the other way round."},
        {"the source itself", {source(), source(), 0, false, false, false},
         "The new folder cannot be inside the 1.10f folder, or the other way round."},
        {"a target holding an empty folder", {source(), work / "Nonempty", 0, false, false, false},
         utf8_of(work / "Nonempty") +
             " already has files in it. Choose an empty folder or a new one, so nothing from an older install comes "
             "along."},
    };
#ifndef _WIN32
    // Through a link into the 1.10f folder: the texts differ, the folder reached does not.
    fs::create_directory_symlink(source(), work / "Link");
    const Case linked[] = {
        {"a link into the source", {source(), work / "Link/Realm", 0, false, false, false},
         "The new folder cannot be inside the 1.10f folder, or the other way round."},
        // A folder name that is not Unicode text cannot be written down.
        {"a name that is not UTF-8", {source(), work / "caf\xE9", 0, false, false, false},
         "That folder's name is not Unicode text, so the launcher cannot keep it. Rename the folder, then try again."},
    };
#else
    const Case linked[] = {
        {"a name with a lone surrogate", {source(), work.path() / std::wstring(L"caf\xD800"), 0, false, false, false},
         "That folder's name is not Unicode text, so the launcher cannot keep it. Rename the folder, then try again."},
    };
#endif
    for (const auto& list : {std::span<const Case>(cases), std::span<const Case>(linked)})
        for (const auto& c : list) {
            EXPECT_EQ(install(c.request), failed(c.text)) << c.what;
            EXPECT_FALSE(state().installed) << c.what;
        }
    EXPECT_FALSE(fs::exists(source() / "Realm"));

    space.bytes = 1536;
    EXPECT_EQ(install(copy_request()),
              failed(utf8_of(target()) + " needs about 1.0 GB free for the game and the realm's files; the drive has 2 KB.",
                     FailureKind::DiskFull));
    EXPECT_EQ(state().copying_to, utf8_of(target())) << "the target stays recorded for the next try";
    EXPECT_FALSE(fs::exists(target()));
}

// A stopped install needs room only for what is left, and a folder given with separators at its end is stored
// without them.
TEST_F(InstallTest, AResumedInstallNeedsRoomOnlyForWhatIsLeft) {
    context->change_state([&](LauncherState& state) { state.copying_to = utf8_of(target()); });
    // The archives (megabytes each) were copied whole before the stop; what is left is small.
    std::uint64_t whole = 0;
    for (const auto& entry : fs::recursive_directory_iterator(source()))
        if (entry.is_regular_file() && entry.file_size() > (64u << 10)) {
            const auto to = target() / entry.path().lexically_relative(source());
            fs::create_directories(to.parent_path());
            fs::copy_file(entry.path(), to);
            whole += entry.file_size();
        }
    ASSERT_GT(whole, 2u << 20);
    space.bytes = (1ull << 30) + (1u << 20);  // 1 GiB of headroom and 1 MiB: not enough for all of it again
    const Outcome outcome = install({source(), target().string() + "//", 0, false, false, false});
    EXPECT_EQ(outcome.tone, Tone::Success) << outcome.text;
    EXPECT_EQ(state().game_dir, utf8_of(target()));

    ASSERT_EQ(install({source().string() + "/", source().string() + "/", 0, true, false, false}).tone, Tone::Success);
    EXPECT_EQ(state().game_dir, utf8_of(source()));
}

TEST_F(InstallTest, AnIncompleteSourceIsShownAndRefused) {
    fs::remove(source() / "d2music.mpq");
    const Outcome outcome = install(copy_request());
    EXPECT_EQ(outcome, failed("That folder is not a complete 1.10f install; see what is missing above."));
    const auto look = status->snapshot().folder_look;
    ASSERT_TRUE(look);
    EXPECT_EQ(look->folder, utf8_of(source()));
    ASSERT_EQ(look->check.problems.size(), 1u);
    EXPECT_EQ(look->check.problems[0].name, "d2music.mpq");
}

TEST_F(InstallTest, AStoppedInstallResumesIntoTheSameFolderSkippingCompleteFiles) {
    testing::FailingFileSystem failing{testing::disk()};
    failing.fail_copy = testing::disk_full;
    EXPECT_EQ(install(copy_request(), &failing),
              failed("D2gfx.dll could not be copied (No space left on device).", FailureKind::DiskFull));
    EXPECT_EQ(state().copying_to, utf8_of(target()));
    EXPECT_FALSE(fs::exists(target() / "D2gfx.dll.part"));

    // Some files came over in full before the stop; one only in part.
    fs::create_directories(target());
    fs::copy_file(source() / "D2gfx.dll", target() / "D2gfx.dll");
    fs::copy_file(source() / "d2char.mpq", target() / "d2char.mpq");
    std::ofstream(target() / "d2data.mpq", std::ios::binary) << "half";
    CountingFileSystem counting;
    EXPECT_EQ(install(copy_request(), &counting).tone, Tone::Success);
    EXPECT_EQ(std::count(counting.copied.begin(), counting.copied.end(), "D2gfx.dll"), 0);
    EXPECT_EQ(std::count(counting.copied.begin(), counting.copied.end(), "d2char.mpq"), 0);
    EXPECT_EQ(std::count(counting.copied.begin(), counting.copied.end(), "d2data.mpq"), 1);
    EXPECT_EQ(read_file(target() / "d2data.mpq"), read_file(source() / "d2data.mpq"));
    EXPECT_EQ(state().copying_to, "");
}

// An install stopped after the realm's files came (before its last step) and started again never copies a clean
// file over one of the realm's: nothing comes down again.
TEST_F(InstallTest, AnInstallStartedAgainKeepsTheRealmsFilesThatCame) {
    site.publish({.files = {{"Patch_D2.mpq", "realm patch"}, {"D2gfx.dll", "realm gfx"}}});  // over a clean file
    ASSERT_EQ(install(copy_request()).tone, Tone::Success);
    ASSERT_EQ(read_file(target() / "D2gfx.dll"), "realm gfx");
    status->update([&](StatusData& data) { data.state.copying_to = utf8_of(target()); });  // its last step not done
    const std::size_t before = site.server().file_requests().size();
    CountingFileSystem counting;
    EXPECT_EQ(install(copy_request(), &counting).tone, Tone::Success);
    EXPECT_EQ(std::count(counting.copied.begin(), counting.copied.end(), "D2gfx.dll"), 0);
    EXPECT_EQ(read_file(target() / "D2gfx.dll"), "realm gfx");
    EXPECT_EQ(site.server().file_requests().size(), before) << "nothing came down again";
    // A realm's file the player broke since is the check's to mend, as in any check.
    work.write("Winter/D2gfx.dll", "broken");
    status->update([&](StatusData& data) { data.state.copying_to = utf8_of(target()); });
    EXPECT_EQ(install(copy_request()).tone, Tone::Success);
    EXPECT_EQ(read_file(target() / "D2gfx.dll"), "realm gfx");
}

// Cancel in the middle of the copy: the install stops inside the file it copies, leaves no .part, keeps the copy
// under way, and INSTALL again finishes it.
TEST_F(InstallTest, ACancelledInstallStopsInsideAFileAndInstallAgainFinishesIt) {
    auto queue = std::make_shared<JobQueue>();
    std::optional<Worker> worker;
    JobContext cancelling = testing::job_context(site, launcher.path(), status);
    cancelling.repaint = [&] {
        const Progress p = status->snapshot().progress;
        if (p.title == "Copying the game" && p.fraction > 0 && worker) worker->cancel();
    };
    worker.emplace(std::move(cancelling), queue, run_job);
    queue->push(Install{copy_request()});
    queue->close();
    worker->join();
    EXPECT_EQ(status->snapshot().outcome, failed("Stopped. INSTALL goes on from where this one stopped.", FailureKind::Stopped));
    EXPECT_EQ(state().copying_to, utf8_of(target()));
    EXPECT_FALSE(state().installed);
    EXPECT_FALSE(fs::exists(target() / "d2data.mpq")) << "the copy stopped before the largest file was whole";
    for (const auto& entry : fs::recursive_directory_iterator(target()))
        EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();

    EXPECT_EQ(install(copy_request()).tone, Tone::Success);
    EXPECT_EQ(read_file(target() / "d2data.mpq"), read_file(source() / "d2data.mpq"));
    EXPECT_TRUE(state().installed);
}

TEST_F(InstallTest, FromThePreviousGameKeyBindingsComeAlongButNotItsRecords) {
    fs::remove(source() / "Fog.dll");  // no 1.10f check in this mode
    work.write("Diablo II/save/Hero.key", "keys");
    work.write("Diablo II/save/Hero.d2s", "hero");
    work.write("Diablo II/RealmFiles.txt", "other realm");
    const Outcome outcome = install({source(), target(), 0, false, true, false});
    EXPECT_EQ(outcome.tone, Tone::Success) << outcome.text;
    EXPECT_EQ(read_file(target() / "save/Hero.key"), "keys");
    EXPECT_FALSE(fs::exists(target() / "save/Hero.d2s"));
    EXPECT_NE(read_file(target() / "RealmFiles.txt"), "other realm");
}

// The records of whose file is whose belong to one game folder: Install again, in place or into another copy,
// treats the new folder's files as the player's and brings the realm's player-owned files there too.
TEST_F(InstallTest, InstallAgainStartsTheRecordsAnewForTheNewFolder) {
    std::string served;
    const auto serve = [&](bool send_gfx) {
        testing::Publication published{.files = {{"Game.exe", "realm game"}}};
        if (send_gfx) published.files.push_back({"D2gfx.dll", "realm gfx"});
        else published.taken_back.push_back({"D2gfx.dll", "realm gfx"});
        published.files.push_back({"bh.cfg", "realm bh", true});
        served = site.publish(published);
    };
    const std::string game = read_file(source() / "Game.exe"), gfx = read_file(source() / "D2gfx.dll");
    serve(true);
    ASSERT_EQ(install(copy_request()).tone, Tone::Success);
    EXPECT_EQ(read_file(target() / "bh.cfg"), "realm bh");

    // In place on the player's own Diablo II, which has a bh.cfg of its own.
    work.write("Diablo II/bh.cfg", "player bh");
    ASSERT_EQ(install({source(), source(), 0, true, false, false}).tone, Tone::Success);
    EXPECT_EQ(read_file(source() / "Game.exe"), "realm game");
    EXPECT_EQ(read_file(source() / "realm-backup/Game.exe"), game);
    EXPECT_EQ(read_file(source() / "realm-backup/D2gfx.dll"), gfx);
    EXPECT_EQ(read_file(source() / "bh.cfg"), "player bh");
    EXPECT_EQ(read_file(source() / "bh.cfg.realm-new"), "realm bh");

    // A copy into B, then the realm takes D2gfx.dll back: B's own copy returns.
    for (const char* name : {"Game.exe", "D2gfx.dll"}) {
        fs::remove(source() / name);
        fs::copy_file(source() / "realm-backup" / name, source() / name);
    }
    const fs::path b = work / "B";
    const Outcome copied = install({source(), b, 0, false, false, false});
    ASSERT_EQ(copied.tone, Tone::Success) << copied.text;
    serve(false);
    EXPECT_EQ(check_and_update(*context, *parse_manifest(served), b),
              "Up to date. 2 files checked against the realm. 1 file the realm took back was replaced with your "
              "original from realm-backup.");
    EXPECT_EQ(read_file(b / "D2gfx.dll"), gfx);
    EXPECT_EQ(testing::realm_keys(b), std::set<std::string>{"game.exe"});
}

TEST_F(InstallTest, InPlaceUsesTheSourceAndAsksWindowsSecurityWhenTicked) {
    using Kind = platform::ElevatedEnding::Kind;
    const std::string declined =
        "Windows Security still scans the game folder, as its prompt was declined. If it stops or removes a file, "
        "add the folder to its exclusions and press Check for updates.";
    const std::string refused =
        "Windows Security would not take the game folder as an exclusion, perhaps because another antivirus is in "
        "charge. If a file goes missing, add the folder to that antivirus's exclusions.";
    const auto could_not = [](const char* reason) {
        return fmt::format("The game folder could not be added to Windows Security's exclusions ({}).", reason);
    };
    const std::pair<platform::ElevatedEnding, std::string> cases[] = {
        {{Kind::Declined, 1223}, declined},
        {{Kind::Exited, 2}, refused},
        {{Kind::Exited, 3}, could_not("PowerShell ended with 3")},
        {{Kind::StartFailed, 5}, could_not("Windows said 5")},
        {{Kind::NoProcess, 0}, could_not("Windows gave no process to wait for")},
        {{Kind::TimedOut, 0}, could_not("PowerShell did not finish within a minute")},
        {{Kind::Unknown, 0}, could_not("Windows did not say how PowerShell ended")},
    };
    const InstallRequest in_place{source(), source(), 0, true, false, true};
    for (const auto& [ending, sentence] : cases) {
        runner.ending = ending;
        const Outcome outcome = install(in_place);
        EXPECT_EQ(outcome, (Outcome{Tone::Plain, "Updated 1 file (1 KB) from the realm. " + sentence}))
            << sentence;
        fs::remove(source() / "Patch_D2.mpq");
        EXPECT_EQ(state().excluded, "");
    }
    EXPECT_EQ(runner.limit, std::chrono::milliseconds(60000));

    runner.ending = {Kind::Exited, 0};
    runner.parameters.clear();
    EXPECT_EQ(install(in_place), (Outcome{Tone::Success, "Updated 1 file (1 KB) from the realm."}));
    EXPECT_EQ(state().excluded, utf8_of(source()));
    EXPECT_EQ(read_state(launcher.path(), testing::disk()).excluded, utf8_of(source()));
    EXPECT_TRUE(state().in_place);
    ASSERT_EQ(runner.parameters.size(), 1u);
    EXPECT_NE(runner.parameters[0].find("='" + utf8_of(source()) + "'"), std::string::npos);

    EXPECT_EQ(install(in_place), (Outcome{Tone::Success, "Up to date. 1 file checked against the realm."}));
    EXPECT_EQ(runner.parameters.size(), 1u) << "an excluded folder is not asked about again";
}

TEST_F(InstallTest, AnApostropheInTheFolderReachesPowerShellDoubled) {
    const fs::path folder = work / "Player's Diablo";
    ASSERT_TRUE(realm::make_fake_game(folder));
    runner.ending = {platform::ElevatedEnding::Kind::Exited, 0};
    EXPECT_EQ(install({folder, folder, 0, true, false, true}).tone, Tone::Success);
    ASSERT_EQ(runner.parameters.size(), 1u);
    EXPECT_NE(runner.parameters[0].find("Player''s Diablo'"), std::string::npos);
    EXPECT_EQ(state().excluded, utf8_of(folder));
}

TEST_F(InstallTest, LookAtFolderPublishesTheCheckAndTheExtras) {
    work.write("Diablo II/PlugY.ini", "x");
    EXPECT_EQ(look_at_folder(*context, source()), Outcome{});
    const auto look = status->snapshot().folder_look;
    ASSERT_TRUE(look);
    EXPECT_EQ(look->folder, utf8_of(source()));
    EXPECT_TRUE(look->check.complete);
    EXPECT_EQ(look->extras, std::vector<std::string>{"PlugY.ini"});
}

}  // namespace
}  // namespace larkspire
