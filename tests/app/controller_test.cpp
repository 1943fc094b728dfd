// The launcher's control without a window: which jobs each realm gets as the realms open, as the realm list moves
// and as the player presses things, and the waits the command line leans on. Its workers run a recording handler
// in place of the launcher's jobs, so nothing here asks a site.
#include "app/control/controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/files/realm_list.h"
#include "app/files/startup.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/test_system.h"

namespace larkspire {
namespace {

using namespace std::chrono_literals;

constexpr const char* LIVE = "https://winter.example";
constexpr const char* PTR = "https://ptr.winter.example";

std::string kind_of(const Job& job) {
    if (const auto* check = std::get_if<FullCheck>(&job))
        return check->approved ? "approved check" : check->every_file ? "every file" : "check";
    if (std::holds_alternative<Refresh>(job)) return "refresh";
    if (std::holds_alternative<GatherLogs>(job)) return "gather logs";
    if (std::holds_alternative<SendLogs>(job)) return "send logs";
    if (std::holds_alternative<LookAtFolder>(job)) return "look";
    if (std::holds_alternative<Install>(job)) return "install";
    if (const auto* task = std::get_if<Task>(&job)) return task->title.empty() ? "" : "task " + task->title;
    return "other";
}

// The jobs each realm's worker was given, by site, in order (the controller's own waits left out).
class Jobs {
public:
    JobHandler handler() {
        return [this](JobContext& context, const Job& job) {
            if (const auto* task = std::get_if<Task>(&job); task && task->run) {
                const Outcome outcome = task->run(context);
                if (task->title.empty()) return outcome;
            }
            {
                std::lock_guard lock(mutex_);
                seen_[context.site].push_back(kind_of(job));
            }
            changed_.notify_all();
            return Outcome{};
        };
    }
    // The site's jobs once it has at least `count`, or what it had after `within`.
    std::vector<std::string> of(const std::string& site, std::size_t count = 1,
                                std::chrono::milliseconds within = 5000ms) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, within, [&] { return seen_[site].size() >= count; });
        return seen_[site];
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::vector<std::string>> seen_;
};

struct Fixture {
    testing::TempFolder folder;
    testing::ScopedEnvironment environment;
    Jobs jobs;
    std::vector<std::string> opened;
    Runner runner;
    std::optional<Controller> control;

    Fixture() {
        environment.set("APPDATA", folder / "roaming");
    }
    std::filesystem::path home() { return *launcher_folder(LIVE, testing::disk()); }
    void save_list(const RealmList& list) { write_realm_list(home(), list, testing::disk()); }
    Controller& open(Opening how = {}) {
        control.emplace(ControllerSetup{.system = testing::test_system(),
                                        .repaint = {},
                                        .on_status = {},
                                        .updates_itself = false,
                                        .gl_version = {},
                                        .started_by_update = false,
                                        .poll_seconds = 300,
                                        .window = 0,
                                        .watch_games = false,
                                        .download_limit = std::nullopt,
                                        .open = [this](const std::string& target) { opened.push_back(target); },
                                        .handler = jobs.handler()},
                        runner);
        control->open(LIVE, how);
        return *control;
    }
    ~Fixture() {
        runner.stop();
        control.reset();
        runner.join();
    }
};

const RealmList TWO_REALMS{{{RealmKind::Live, "Winter", LIVE}, {RealmKind::Test, "Winter PTR", PTR}}, PTR};

TEST(Controller, TheChosenRealmChecksAndTheOthersRefresh) {
    Fixture f;
    f.save_list(TWO_REALMS);
    Controller& control = f.open();
    ASSERT_EQ(control.realms().size(), 2u);
    EXPECT_EQ(control.realm().entry.site, PTR);
    EXPECT_EQ(f.jobs.of(PTR), std::vector<std::string>{"check"});
    EXPECT_EQ(f.jobs.of(LIVE), std::vector<std::string>{"refresh"});

    // The command line's opening: its own realm alone, active whatever the list chose, with its own jobs.
    Fixture cli;
    cli.save_list(TWO_REALMS);
    Controller& one = cli.open({.only = LIVE, .first = std::vector<Job>{FullCheck{.plan_only = true}}, .last_heard = false});
    ASSERT_EQ(one.realms().size(), 1u);
    EXPECT_EQ(one.realm().entry.site, LIVE);
    one.wait_for_jobs();
    EXPECT_EQ(cli.jobs.of(LIVE), std::vector<std::string>{"check"});
    EXPECT_TRUE(cli.jobs.of(PTR, 0).empty());
    EXPECT_EQ(read_realm_list(cli.home(), testing::disk()).active, PTR) << "the window's choice stays";
}

TEST(Controller, ThePlayersActionsQueueTheirJobsAndMoveBetweenPages) {
    Fixture f;
    Controller& control = f.open();
    ASSERT_FALSE(control.empty());
    control.wait_for_jobs();
    const StatusData snapshot = control.realm().status->snapshot();
    using Kind = HomeAction::Kind;
    struct Case {
        Kind kind;
        std::string job;  // empty: none
        Screen screen;
    };
    const std::vector<Case> cases{{Kind::CheckForUpdates, "check", Screen::Home},
                                  {Kind::ApproveUpdate, "approved check", Screen::Home},
                                  {Kind::VerifyEveryFile, "every file", Screen::Home},
                                  {Kind::SendLogs, "gather logs", Screen::SendLogs},
                                  {Kind::Install, "", Screen::Install},
                                  {Kind::VideoOptions, "", Screen::Video}};
    std::size_t count = 1;  // the opening check
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        control.go_home();
        control.carry_out({.kind = c.kind, .link = {}, .realm = 0, .limit = std::nullopt}, snapshot);
        control.wait_for_jobs();
        if (!c.job.empty()) ++count;
        const auto jobs = f.jobs.of(LIVE, count);
        ASSERT_EQ(jobs.size(), count);
        if (!c.job.empty()) {
            EXPECT_EQ(jobs.back(), c.job);
        }
        EXPECT_EQ(control.screen, c.screen);
    }
    // The video page's model is read off this thread, and taken once it is there.
    for (int i = 0; i < 200 && !control.video; ++i) {
        control.video = control.video_loading.take();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(control.video.has_value());
    control.carry_out({.kind = Kind::OpenLink, .link = "https://winter.example/news", .realm = 0, .limit = std::nullopt},
                      snapshot);
    EXPECT_EQ(f.opened, std::vector<std::string>{"https://winter.example/news"});
    control.carry_out({.kind = Kind::LimitDownloads, .link = {}, .realm = 0, .limit = 2.5}, snapshot);
    EXPECT_EQ(control.realm().status->snapshot().state.download_limit, 2.5);
}

TEST(Controller, ChoosingARealmSavesTheChoiceAndChecksIt) {
    Fixture f;
    f.save_list(TWO_REALMS);
    Controller& control = f.open();
    ASSERT_EQ(control.realms().size(), 2u);
    control.screen = Screen::Video;
    const std::size_t live = control.active() == 0 ? 1 : 0;
    control.carry_out({.kind = HomeAction::Kind::ChooseRealm, .link = {}, .realm = live, .limit = std::nullopt},
                      control.realm().status->snapshot());
    EXPECT_EQ(control.realm().entry.site, LIVE);
    EXPECT_EQ(control.screen, Screen::Home);
    EXPECT_EQ(read_realm_list(f.home(), testing::disk()).active, LIVE);
    EXPECT_EQ(f.jobs.of(LIVE, 2), (std::vector<std::string>{"refresh", "check"}));
}

TEST(Controller, TheHomeRealmsManifestBringsInItsRealmList) {
    Fixture f;
    Controller& control = f.open();
    ASSERT_EQ(control.realms().size(), 1u);
    auto manifest = std::make_shared<Manifest>();
    manifest->realms = {{RealmKind::Live, "Winter", LIVE}, {RealmKind::Test, "Winter PTR", PTR}};
    control.realm().status->update([&](StatusData& data) { data.manifest = manifest; });
    ASSERT_TRUE(control.update());
    ASSERT_EQ(control.realms().size(), 2u);
    EXPECT_EQ(control.realm().entry.site, LIVE) << "the player's realm stays shown";
    EXPECT_EQ(control.realms()[0]->entry.name, "Winter");
    EXPECT_EQ(f.jobs.of(PTR), std::vector<std::string>{"refresh"});
    EXPECT_EQ(read_realm_list(f.home(), testing::disk()).realms.size(), 2u);
    // The same list again changes nothing.
    ASSERT_TRUE(control.update());
    EXPECT_EQ(f.jobs.of(PTR, 2, 200ms).size(), 1u);
}

TEST(Controller, WhatTheJobsSayReachesTheControl) {
    Fixture f;
    f.save_list(TWO_REALMS);
    Controller& control = f.open();
    ASSERT_EQ(control.realms().size(), 2u);
    RealmContext& shown = control.realm();
    RealmContext& other = *control.realms()[control.active() == 0 ? 1 : 0];
    // A check asked for clears the notice before it; a notice from the realm in the background is not the shown
    // realm's.
    shown.status->post(PlayNotice{Notice{Tone::Failed, "an old one"}, std::nullopt});
    shown.status->post(CheckNow{});
    other.status->post(PlayNotice{Notice{Tone::Failed, "not this one"}, std::nullopt});
    shown.status->post(PlayNotice{Notice{Tone::Plain, "The game is starting."}, "https://ptr.winter.example/gateway"});
    ASSERT_TRUE(control.update());
    ASSERT_TRUE(control.play.notice.has_value());
    EXPECT_EQ(control.play.notice->text, "The game is starting.");
    EXPECT_EQ(control.asked_checks, 1u);
    EXPECT_EQ(f.jobs.of(PTR, 2), (std::vector<std::string>{"check", "check"}));
    // The launcher's new build has taken over: the front end closes.
    other.status->post(QuitNow{});
    EXPECT_FALSE(control.update());
}

TEST(Controller, TheWaitForJobsEndsWhenTheRunnerStops) {
    Fixture f;
    // A job that holds the worker until the runner stops, and one queued behind it that never runs.
    Controller& control = f.open({.only = LIVE,
                                  .first = std::vector<Job>{Task{.phase = Phase::Working, .title = "hold", .run = [](JobContext& context) {
                                      while (!context.stop.stop_requested()) std::this_thread::sleep_for(5ms);
                                      return Outcome{};
                                  }}},
                                  .last_heard = false});
    control.run(FullCheck{});
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        f.runner.stop();
    });
    const auto started = std::chrono::steady_clock::now();
    control.wait_for_jobs();
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

}  // namespace
}  // namespace larkspire
