#include "app/jobs/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <fmt/format.h>

#include "app/jobs/launcher_state.h"
#include "app/jobs/locks.h"
#include "app/models/screens.h"
#include "app/files/launcher_files.h"
#include "support/test_system.h"
#include "support/job_context.h"
#include "support/ledger.h"
#include "support/realm_site.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::RealmSite;
using testing::TempFolder;

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(site.start()); }
    void TearDown() override { stop(); }

    void start(JobHandler runner = run_job) {
        JobContext context = testing::job_context(site, launcher.path(), status);
        context.repaint = [this] { ++repaints; };
        worker.emplace(std::move(context), queue, std::move(runner));
    }
    // Closes the queue and waits for every queued job to finish.
    void stop() {
        queue->close();
        if (worker) worker->join();
    }
    void serve_manifest(const std::vector<std::pair<std::string, std::string>>& files) {
        testing::Publication published{.realm = "Winterhold"};
        for (const auto& [path, content] : files) published.files.push_back({path, content});
        site.publish(published);
    }
    void install_into_game_folder() {
        LauncherState state;
        state.game_dir = game.path().string();
        state.installed = true;
        status->update([&](StatusData& data) { data.state = state; });
    }

    RealmSite site;
    TempFolder launcher, game;
    std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
    std::atomic<int> repaints{0};
    std::optional<Worker> worker;
};

TEST_F(WorkerTest, AFullCheckKeepsTheManifestAndItsText) {
    serve_manifest({{"Game.exe", "MZ"}});
    start();
    queue->push(FullCheck{});
    stop();
    const StatusData data = status->snapshot();
    EXPECT_FALSE(data.busy);
    EXPECT_EQ(data.outcome, Outcome{});
    ASSERT_TRUE(data.manifest);
    EXPECT_EQ(data.manifest->realm, "Winterhold");
    EXPECT_EQ(data.progress.title, "");
    EXPECT_GT(repaints.load(), 0);
    const LauncherState saved = read_state(launcher.path(), testing::disk());
    ASSERT_TRUE(saved.last_manifest);
    EXPECT_EQ(*saved.last_manifest, read_file(site.folder() / "manifest.json"));
    EXPECT_TRUE(std::filesystem::is_empty(game.path())) << "a realm that is not installed is never touched";
}

// Two jobs on one game folder, or on one realm's records, never run at once (two launchers, the command line beside
// the window, a live and a test realm on one folder): the second waits, saying so, and ends with a sentence when
// the first does not let go in time.
TEST_F(WorkerTest, ASecondJobOnTheSameFolderWaitsForTheFirst) {
    serve_manifest({{"Game.exe", "MZ"}});
    install_into_game_folder();
    const auto home = launcher / "Larkspire 2";
    std::filesystem::create_directories(home / "127.0.0.1");
    std::filesystem::create_directories(home / ".locks");
    JobContext context = testing::job_context(site, home / "127.0.0.1", status);
    std::vector<std::string> titles;
    context.repaint = [&] { titles.push_back(status->snapshot().progress.title); };

    for (const auto& held : {game.path(), home / "127.0.0.1"}) {
        SCOPED_TRACE(held.string());
        auto other = platform::FileLock::try_take(lock_file_for(home, held, testing::disk()));
        ASSERT_TRUE(other && *other);
        titles.clear();
        context.lock_wait = std::chrono::milliseconds(500);
        EXPECT_EQ(run_job(context, FullCheck{}), failed(std::string(STILL_BUSY), FailureKind::InUse));
        EXPECT_NE(std::find(titles.begin(), titles.end(), "Waiting for another check of this folder"), titles.end());
        EXPECT_FALSE(std::filesystem::exists(game / "Game.exe")) << "nothing done while the other job holds it";

        // Let go while the second job waits: it goes on, from the state the first one left.
        context.lock_wait = std::chrono::seconds(20);
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            LauncherState left = status->snapshot().state;
            left.kept["other_job"] = "was here";
            ASSERT_TRUE(write_state(home / "127.0.0.1", left, testing::disk()));
            other->reset();
        });
        EXPECT_EQ(run_job(context, FullCheck{}).tone, Tone::Success);
        release.join();
        EXPECT_EQ(read_file(game / "Game.exe"), "MZ");
        EXPECT_EQ(status->snapshot().state.kept.count("other_job"), 1u) << "never an older copy written over it";
        std::filesystem::remove(game / "Game.exe");

        // A stop while it waits ends it at once, with nothing done, and the wait can be cancelled on screen.
        other = platform::FileLock::try_take(lock_file_for(home, held, testing::disk()));
        ASSERT_TRUE(other && *other);
        std::stop_source stop;
        context.stop = stop.get_token();
        bool offered_cancel = false;
        context.repaint = [&] { offered_cancel = offered_cancel || can_cancel(status->snapshot()); };
        status->update([](StatusData& data) { data.busy = true; });
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop.request_stop();
        });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(run_job(context, FullCheck{}).kind, FailureKind::Stopped);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        stopper.join();
        EXPECT_TRUE(offered_cancel);
        EXPECT_FALSE(std::filesystem::exists(game / "Game.exe"));
        status->update([](StatusData& data) { data.busy = false; });
        context.stop = {};
        context.repaint = [&] { titles.push_back(status->snapshot().progress.title); };
        other->reset();
    }

    // One folder however it is written; a lock file that cannot be made never stops a job.
    EXPECT_EQ(lock_file_for(home, game.path(), testing::disk()), lock_file_for(home, game / "sub/..", testing::disk()));
    EXPECT_EQ(lock_file_for(home, game.path(), testing::disk()), lock_file_for(home, game.path().string() + "/", testing::disk()));
    EXPECT_NE(lock_file_for(home, game.path(), testing::disk()), lock_file_for(home, launcher.path(), testing::disk()));
    std::filesystem::remove_all(home / ".locks");
    launcher.write("Larkspire 2/.locks", "not a folder");
    EXPECT_EQ(run_job(context, FullCheck{}).tone, Tone::Success);
}

// When the locks in the launchers' home cannot be made or opened, jobs still meet at the locks inside the folders:
// the second waits and never goes on as if it were alone; a folder with no lock to be had at all ends it.
TEST_F(WorkerTest, ALockThatCannotBeMadeNeverLetsTwoJobsIn) {
    serve_manifest({{"Game.exe", "MZ"}});
    install_into_game_folder();
    const auto home = launcher / "Larkspire 2";
    std::filesystem::create_directories(home / "127.0.0.1");
    JobContext context = testing::job_context(site, home / "127.0.0.1", status);
    const std::vector<std::pair<std::string, std::function<void()>>> breakages{
        {".locks is a file", [&] { launcher.write("Larkspire 2/.locks", "not a folder"); }},
        {"its lock files cannot be opened",
         [&] {
             for (const auto& folder : {game.path(), home / "127.0.0.1"})
                 std::filesystem::create_directories(lock_file_for(home, folder, testing::disk()));  // a folder where the file goes
         }},
    };
    for (const auto& [name, breakage] : breakages) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(home / ".locks");
        breakage();
        JobContext first = testing::job_context(site, home / "127.0.0.1", status);
        auto held = lock_folders(first, path_from_utf8(status->snapshot().state.game_dir));
        ASSERT_TRUE(held) << held.error().text;
        context.lock_wait = std::chrono::milliseconds(300);
        EXPECT_EQ(run_job(context, FullCheck{}), failed(std::string(STILL_BUSY), FailureKind::InUse));
        EXPECT_FALSE(std::filesystem::exists(game / "Game.exe")) << "nothing done while the other job holds it";
        held->locks.clear();
        EXPECT_EQ(run_job(context, FullCheck{}).tone, Tone::Success);
        std::filesystem::remove(game / "Game.exe");
    }
    // No lock to be had for the game folder at all: it is not there, and the home's lock cannot be made.
    std::filesystem::remove_all(game.path());
    const Outcome outcome = run_job(context, FullCheck{});
    EXPECT_TRUE(outcome.text.starts_with("The launcher could not make its lock file ")) << outcome.text;
    EXPECT_FALSE(std::filesystem::exists(game.path()));
}

// larkspire-cli check --game B while the window's check of A runs: the command line's record of B survives the
// window's saving its own state, and once the window's check lets go, the command line checks B, not A.
TEST_F(WorkerTest, ACheckOfAnotherFolderBesideARunningCheckChecksThatFolder) {
    serve_manifest({{"Game.exe", "MZ"}});
    const auto home = launcher / "Larkspire 2";
    const auto realm = home / "127.0.0.1";
    std::filesystem::create_directories(realm);
    TempFolder other_game;
    LauncherState state;
    state.game_dir = game.path().string();
    state.installed = true;
    ASSERT_TRUE(write_state(realm, state, testing::disk()));

    auto window_status = std::make_shared<SharedStatus>();
    window_status->update([&](StatusData& data) { data.state = state; });
    JobContext window = testing::job_context(site, realm, window_status);
    auto held = lock_folders(window, game.path());
    ASSERT_TRUE(held) << held.error().text;

    auto cli_status = std::make_shared<SharedStatus>();
    cli_status->update([&](StatusData& data) { data.state = read_state(realm, testing::disk()); });
    change_saved_state(*cli_status, realm, testing::disk(), [&](LauncherState& s) {
        s.game_dir = other_game.path().string();
        return true;
    });
    JobContext command_line = testing::job_context(site, realm, cli_status);
    command_line.lock_wait = std::chrono::seconds(20);
    std::thread window_check([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        window.change_state([](LauncherState& s) { s.windowed = true; });  // the window's check saves its record
        held->locks.clear();
    });
    EXPECT_EQ(run_job(command_line, FullCheck{}).tone, Tone::Success);
    window_check.join();
    EXPECT_EQ(read_file(other_game / "Game.exe"), "MZ");
    EXPECT_FALSE(std::filesystem::exists(game / "Game.exe"));
    const LauncherState saved = read_state(realm, testing::disk());
    EXPECT_EQ(saved.game_dir, other_game.path().string());
    EXPECT_TRUE(saved.windowed);
}

TEST_F(WorkerTest, WithTheSiteDownTheKeptManifestIsShownAndUpToDateCleared) {
    serve_manifest({{"Game.exe", "MZ"}});
    LauncherState state;
    state.installed = true;
    state.last_manifest = read_file(site.folder() / "manifest.json");
    status->update([&](StatusData& data) {
        data.state = state;
        data.up_to_date = true;
    });
    site.server().set_faults({.status = 503});
    start();
    queue->push(FullCheck{});
    queue->push(Refresh{});
    stop();
    const StatusData data = status->snapshot();
    EXPECT_FALSE(data.up_to_date);
    ASSERT_TRUE(data.manifest);
    EXPECT_EQ(data.manifest->realm, "Winterhold");
    EXPECT_EQ(data.outcome,
              (Outcome{Tone::Failed, "The site answered 503 to /api/launcher/v2/manifest.", FailureKind::SiteRefused}))
        << "a refresh gives the message alone";
}

TEST_F(WorkerTest, AFailedFullCheckSaysWhatThePlayerCanStillDo) {
    site.server().set_faults({.status = 503});
    start();
    const Outcome waits{Tone::Failed,
                        "The site answered 503 to /api/launcher/v2/manifest. Installing needs the realm's site: "
                        "INSTALL comes back once it answers.",
                        FailureKind::SiteRefused};
    queue->push(FullCheck{});  // nothing installed yet
    stop();
    EXPECT_EQ(status->snapshot().outcome, waits);
    EXPECT_FALSE(status->snapshot().manifest);
    EXPECT_FALSE(status->snapshot().site_answered);
    // A refresh (another realm's tab) says the same: INSTALL waits for the site whichever job asked it.
    status->update([](StatusData& data) { data.outcome = {}; });
    queue = std::make_shared<JobQueue>();
    start();
    queue->push(Refresh{});
    stop();
    EXPECT_EQ(status->snapshot().outcome, waits);

    install_into_game_folder();
    queue = std::make_shared<JobQueue>();
    start();
    queue->push(FullCheck{});
    stop();
    EXPECT_EQ(status->snapshot().outcome,
              (Outcome{Tone::Failed, "The site answered 503 to /api/launcher/v2/manifest. The game can still be "
                                            "played with the files it has.", FailureKind::SiteRefused}));

    site.server().set_faults({});
    serve_manifest({{"Game.exe", "MZ"}});
    queue = std::make_shared<JobQueue>();
    start();
    queue->push(Refresh{});
    stop();
    EXPECT_TRUE(status->snapshot().site_answered);
}

// The busy button reads the job's phase; each progress title the jobs give must read as its words say: titles
// that start "Downloading", "Updating", "Adding" or "Keeping" are UPDATING, "Copying", "Looking" or "Asking
// Windows" INSTALLING, "Checking" or "Asking" CHECKING, anything else WORKING.
TEST_F(WorkerTest, EveryProgressTitleHasThePhaseItsWordsPromise) {
    const auto by_words = [](const std::string& title) -> std::string {
        for (const char* prefix : {"Downloading", "Updating", "Adding", "Keeping"})
            if (title.starts_with(prefix)) return "UPDATING";
        for (const char* prefix : {"Copying", "Looking", "Asking Windows"})
            if (title.starts_with(prefix)) return "INSTALLING";
        for (const char* prefix : {"Checking", "Asking"})
            if (title.starts_with(prefix)) return "CHECKING";
        return "WORKING";
    };
    serve_manifest({{"Game.exe", "MZ"}, {"Data/patch.txt", "new"}});
    install_into_game_folder();
    JobContext context = testing::job_context(site, launcher.path(), status);
    std::set<std::string> seen;
    context.repaint = [&] {
        const Progress p = status->snapshot().progress;
        if (p.title.empty()) return;
        seen.insert(p.title);
        EXPECT_EQ(busy_caption(p.phase), by_words(p.title)) << p.title;
    };
    run_job(context, FullCheck{});
    run_job(context, LookAtFolder{game.path()});
    run_job(context, GatherLogs{});
    EXPECT_TRUE(seen.contains("Asking the realm what is current"));
    EXPECT_TRUE(seen.contains("Downloading the realm's files"));
    EXPECT_TRUE(seen.contains("Looking at the folder"));
}

TEST_F(WorkerTest, JobsRunInOrderAndAFaultDoesNotEndTheWorker) {
    std::vector<std::string> seen;  // only the worker thread touches it until join
    start([&](JobContext& context, const Job& job) -> Outcome {
        if (std::holds_alternative<Refresh>(job)) throw std::runtime_error("boom");
        const auto& path = std::get<TakeRealmCopy>(job).path;
        // Each job sees what the one before it left in the state.
        const std::string before = context.status->update([](StatusData& d) { return d.state.copying_to; });
        seen.push_back(before + ">" + path);
        context.status->update([&](StatusData& d) { d.state.copying_to = path; });
        return {Tone::Success, path};
    });
    queue->push(TakeRealmCopy{"first"});
    queue->push(Refresh{});
    queue->push(TakeRealmCopy{"second"});
    queue->close();
    worker->join();
    EXPECT_EQ(seen, (std::vector<std::string>{">first", "first>second"}));
    EXPECT_EQ(status->snapshot().outcome, (Outcome{Tone::Success, "second"}));

    // The fault's own outcome, seen on its own.
    auto lone = std::make_shared<JobQueue>();
    auto lone_status = std::make_shared<SharedStatus>();
    Worker faulty({.system = testing::test_system(), .site = site.address(), .launcher_folder = launcher.path(), .status = lone_status}, lone,
                  [](JobContext&, const Job&) -> Outcome { throw 42; });
    lone->push(FullCheck{});
    lone->close();
    faulty.join();
    EXPECT_EQ(lone_status->snapshot().outcome, (Outcome{Tone::Failed, INTERNAL_FAULT, FailureKind::Internal, "check"}));

    // A fault that says what it is leaves that too, with the job it ended.
    auto told = std::make_shared<JobQueue>();
    auto told_status = std::make_shared<SharedStatus>();
    Worker telling({.system = testing::test_system(), .site = site.address(), .launcher_folder = launcher.path(),
                    .status = told_status},
                   told, [](JobContext&, const Job&) -> Outcome { throw std::runtime_error("boom"); });
    told->push(Install{});
    told->close();
    telling.join();
    EXPECT_EQ(told_status->snapshot().outcome,
              (Outcome{Tone::Failed, INTERNAL_FAULT, FailureKind::Internal, "install: boom"}));
}

// A Cancel that comes once the job has done its work leaves what it did: only a job that failed on its way out
// (as a stopped one does) reads as stopped.
TEST_F(WorkerTest, ACancelAfterTheJobHasDoneItsWorkLeavesItsOutcome) {
    Worker* self = nullptr;
    start([&](JobContext&, const Job& job) -> Outcome {
        self->cancel();  // as late as it can come: the job has nothing left to look at it
        if (std::get<TakeRealmCopy>(job).path == "done") return {Tone::Success, "Done."};
        return failed("A file could not be written.");
    });
    self = &*worker;
    queue->push(TakeRealmCopy{"done"});
    queue->close();
    worker->join();
    EXPECT_EQ(status->snapshot().outcome, (Outcome{Tone::Success, "Done."}));

    queue = std::make_shared<JobQueue>();
    start([&](JobContext&, const Job&) -> Outcome {
        self->cancel();
        return failed("A file could not be written.");
    });
    self = &*worker;
    queue->push(TakeRealmCopy{"failed"});
    queue->close();
    worker->join();
    EXPECT_EQ(status->snapshot().outcome, failed(stopped_text(TakeRealmCopy{}), FailureKind::Stopped));
}

// A caller that leaves early (an exception on its way out) never closed the queue: ending the worker does.
TEST_F(WorkerTest, EndingTheWorkerClosesItsQueueSoItNeverWaitsForever) {
    std::atomic<int> ran{0};
    start([&](JobContext&, const Job&) -> Outcome {
        ++ran;
        return {};
    });
    queue->push(Refresh{});
    worker.reset();  // the queue is still open here
    EXPECT_EQ(ran.load(), 1) << "what was queued still runs";
    EXPECT_FALSE(queue->push(Refresh{})) << "the queue is closed";
}

TEST_F(WorkerTest, TakeRealmCopyPutsOneFileInPlaceAndKeepsThePlayersOriginal) {
    serve_manifest({{"Game.exe", "MZ"}, {"plugin/Patch.dll", "realm's dll"}});
    install_into_game_folder();
    game.write("plugin/Patch.dll", "player's own dll");
    start();
    queue->push(TakeRealmCopy{"PLUGIN/patch.DLL"});
    queue->push(TakeRealmCopy{"missing.txt"});
    queue->push(TakeRealmCopy{"Game.exe"});
    stop();

    EXPECT_EQ(read_file(game / "plugin/Patch.dll"), "realm's dll");
    EXPECT_EQ(read_file(game / "realm-backup/plugin/Patch.dll"), "player's own dll");
    EXPECT_EQ(read_file(game / "Game.exe"), "MZ");
    const StatusData data = status->snapshot();
    std::set<std::string> changed;
    for (const auto& event : status->take_events())
        if (const auto* file = std::get_if<FileChanged>(&event)) changed.insert(file->key);
    EXPECT_EQ(changed, (std::set<std::string>{"game.exe", "plugin/patch.dll"}));
    EXPECT_EQ(testing::realm_keys(game.path()), (std::set<std::string>{"game.exe", "plugin/patch.dll"}));
    EXPECT_EQ(data.outcome, Outcome{}) << "the last job ended without a text";

    // The missing file's outcome, on a queue of its own.
    auto q = std::make_shared<JobQueue>();
    auto s = std::make_shared<SharedStatus>();
    Worker w = start_worker({.system = testing::test_system(), .site = site.address(), .launcher_folder = launcher.path(), .status = s}, q);
    q->push(TakeRealmCopy{"missing.txt"});
    q->close();
    w.join();
    EXPECT_EQ(s->snapshot().outcome, failed("The realm has no missing.txt."));
}

// Waits up to 10 s for the .part of a file to hold some bytes.
bool part_started(const std::filesystem::path& part) {
    for (int i = 0; i < 200; ++i) {
        std::error_code ec;
        if (std::filesystem::file_size(part, ec) > 0 && !ec) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Cancel and closing the window during a slow download: the job ends at once with its sentence, the .part stays,
// and the next check asks only for the rest. Cancel stops the job running and lets the queued ones run; a runner
// that stops lets them go.
TEST_F(WorkerTest, ACancelledOrClosedDownloadEndsAtOnceAndTheNextCheckResumesIt) {
    const std::string big = testing::pattern_bytes(4u << 20);
    serve_manifest({{"Game.exe", "MZ"}, {"d2data.mpq", big}});
    install_into_game_folder();
    site.server().set_faults({.slow_chunk = std::chrono::milliseconds(300)});
    const auto part = part_path(game / "d2data.mpq");

    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "the runner stops" : "Cancel");
        std::filesystem::remove(part);  // so the download is seen under way
        Runner runner;
        auto jobs = std::make_shared<JobQueue>();
        auto seen = std::make_shared<SharedStatus>();
        seen->update([&](StatusData& data) { data.state = status->snapshot().state; });
        std::atomic<int> refreshes{0};
        Worker running(testing::job_context(site, launcher.path(), seen), jobs,
                       [&](JobContext& context, const Job& job) {
                           if (std::holds_alternative<Refresh>(job)) ++refreshes;
                           return run_job(context, job);
                       },
                       &runner);
        jobs->push(FullCheck{});
        jobs->push(Refresh{});
        ASSERT_TRUE(part_started(part));
        const auto asked = std::chrono::steady_clock::now();
        if (closing) runner.stop();
        else running.cancel();
        jobs->close();
        running.join();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
        EXPECT_EQ(refreshes.load(), closing ? 0 : 1) << "a cancel stops one job; closing lets the queue go";
        if (closing) {
            EXPECT_EQ(seen->snapshot().outcome, failed(stopped_text(FullCheck{}), FailureKind::Stopped));
        }
        EXPECT_TRUE(std::filesystem::exists(part));
        EXPECT_FALSE(std::filesystem::exists(game / "d2data.mpq"));
        EXPECT_FALSE(testing::realm_keys(game.path()).contains("d2data.mpq")) << "nothing claimed for it";
    }
    EXPECT_EQ(stopped_text(FullCheck{}), "Stopped. The next check goes on from where this one stopped.");

    const std::uint64_t kept = std::filesystem::file_size(part);
    site.server().set_faults({});
    start();
    queue->push(FullCheck{});
    stop();
    EXPECT_EQ(read_file(game / "d2data.mpq"), big);
    const auto requests = site.server().file_requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().range, fmt::format("bytes={}-", kept)) << "only the rest was asked for";
}

}  // namespace
}  // namespace larkspire
