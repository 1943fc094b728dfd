#include "app/play/tray.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/files/launcher_files.h"
#include "support/fake_platform.h"
#include "support/realm_site.h"

namespace larkspire {
namespace {

using namespace std::chrono_literals;

// A realm of one file, whose content tells the file sets apart.
std::string manifest_text(const std::string& content) { return testing::manifest_text({.files = {{"Patch_D2.mpq", content}}}); }

// Waits until the condition holds, for at most ten seconds.
template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return condition();
}

TEST(TrayWatcher, ShowsOneBalloonPerNewFileSetAndComesBackWhenTheGameEnds) {
    testing::RealmSite site;
    ASSERT_TRUE(site.start());
    const std::string first = "a", second = "b", third = "c";
    site.set_manifest(manifest_text(first));
    const std::string start = file_set_fingerprint(parse_manifest(manifest_text(first))->files);

    testing::RecordingTray tray;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> closed{false};
    auto status = std::make_shared<SharedStatus>();
    TrayWatch watch;
    watch.status = status;
    watch.realm_name = "Winter";
    watch.start_fingerprint = start;
    watch.site = site.address();
    watch.process = std::make_unique<testing::FakeGame>(ended);
    watch.game_closed = [&] { closed = true; };
    watch.interval = 20ms;
    std::thread watcher([&] { watch_game(std::move(watch), tray); });

    const auto polls = [&] { return site.server().paths_requested().size(); };
    ASSERT_TRUE(eventually([&] { return polls() >= 3; }));
    EXPECT_EQ(tray.balloon_count(), 0u) << "the same file set as when the game started";

    site.set_manifest(manifest_text(second));
    ASSERT_TRUE(eventually([&] { return tray.tooltip_count() >= 3; }));  // added, then two polls that saw it
    EXPECT_EQ(tray.balloon_count(), 1u);
    site.set_manifest(manifest_text(third));
    ASSERT_TRUE(eventually([&] { return tray.balloon_count() == 2; }));

    *ended = true;
    watcher.join();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(tray.removed);
    EXPECT_GE(tray.shown_window, 1);
    EXPECT_EQ(tray.tooltips.front(), "Winter: the game is running");
    EXPECT_EQ(tray.tooltips.back(), "Winter: an update is waiting for the game to close");
    EXPECT_EQ(tray.balloons[0].title, "Winter: an update is out");
    EXPECT_EQ(tray.balloons[0].text,
              "Close the game when you are done. The launcher updates your files as soon as it closes.");
    // What it heard reached the window the way every job's news does.
    const auto polled = status->snapshot().polled;
    ASSERT_TRUE(polled);
    EXPECT_EQ(polled->site, site.address());
    EXPECT_EQ(polled->fingerprint, file_set_fingerprint(parse_manifest(manifest_text(third))->files));
}

// The launcher closing while the game runs: the watcher leaves at once, takes its icon along, and neither shows
// the window nor starts the check.
TEST(TrayWatcher, LeavesWithoutTheCheckWhenTheLauncherCloses) {
    testing::RealmSite site;
    ASSERT_TRUE(site.start());
    site.set_manifest(manifest_text("a"));
    testing::RecordingTray tray;
    std::atomic<bool> closed{false};
    std::stop_source stop;
    TrayWatch watch;
    watch.status = std::make_shared<SharedStatus>();
    watch.site = site.address();
    watch.process = std::make_unique<testing::FakeGame>(std::make_shared<std::atomic<bool>>(false));
    watch.game_closed = [&] { closed = true; };
    watch.stop = stop.get_token();
    std::atomic<bool> left{false};
    std::thread watcher([&] {
        watch_game(std::move(watch), tray);
        left = true;
    });
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
    EXPECT_TRUE(eventually([&] { return left.load(); })) << "the game still runs, but the watcher must leave";
    watcher.join();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(tray.removed);
    EXPECT_EQ(tray.shown_window, 0);
}

// A slow site does not hold the watcher: the game's end (and the icon) are heard while the question is out.
TEST(TrayWatcher, TheGamesEndIsHeardWhileASlowSiteIsAsked) {
    testing::RealmSite site;
    ASSERT_TRUE(site.start());
    site.set_manifest(manifest_text("a"));
    site.server().set_faults({.slow_status = 12s});
    testing::RecordingTray tray;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> closed{false};
    TrayWatch watch;
    watch.status = std::make_shared<SharedStatus>();
    watch.site = site.address();
    watch.process = std::make_unique<testing::FakeGame>(ended);
    watch.game_closed = [&] { closed = true; };
    watch.interval = 20ms;
    std::thread watcher([&] { watch_game(std::move(watch), tray); });
    std::this_thread::sleep_for(300ms);  // the first question is out (every 20 ms), its answer 12 s away
    *ended = true;
    EXPECT_TRUE(eventually([&] { return closed.load(); })) << "the watcher waited for the site";
    watcher.join();
}

TEST(TrayWatcher, WithoutAnIconItOnlyWaitsForTheGame) {
    class NoIcon : public testing::RecordingTray {
    public:
        bool add(std::string_view) override { return false; }
    } tray;
    auto ended = std::make_shared<std::atomic<bool>>(true);
    bool closed = false;
    TrayWatch watch;
    watch.site = "http://127.0.0.1:1";
    watch.process = std::make_unique<testing::FakeGame>(ended);
    watch.game_closed = [&] { closed = true; };
    watch_game(std::move(watch), tray);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(tray.removed);
    EXPECT_EQ(tray.shown_window, 1);
}

// A game Wine could not run ends at once: the watcher says why instead of starting the check.
TEST(TrayWatcher, AGameThatNeverRanIsAFailureNotAClose) {
    testing::RecordingTray tray;
    bool closed = false;
    std::optional<platform::SystemError> failed;
    TrayWatch watch;
    watch.site = "http://127.0.0.1:1";
    watch.process = std::make_unique<testing::FakeGame>(std::make_shared<std::atomic<bool>>(true),
                                                        platform::SystemError{platform::ERROR_WRONG_MACHINE, "32-bit"});
    watch.game_closed = [&] { closed = true; };
    watch.game_failed = [&](const platform::SystemError& error) { failed = error; };
    watch_game(std::move(watch), tray);
    EXPECT_FALSE(closed);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, platform::ERROR_WRONG_MACHINE);
    EXPECT_EQ(tray.shown_window, 1);
}

TEST(TrayTooltip, IsCutToOneHundredAndTwentyCharacters) {
    const std::string long_name(130, 'x');
    EXPECT_EQ(tray_tooltip(long_name, false), std::string(120, 'x'));
    const std::string accented = "\xC3\xA9" + std::string(125, 'y');
    EXPECT_EQ(tray_tooltip(accented, true), "\xC3\xA9" + std::string(119, 'y'));
}

}  // namespace
}  // namespace larkspire
