#include "app/jobs/job_context.h"
#include "app/models/screens.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

StatusData installed_realm() {
    StatusData data;
    data.state.installed = true;
    data.verified_fingerprint = "checked";
    return data;
}

TEST(HomeStatus, TakesTheFirstRuleThatApplies) {
    const std::optional<PollResult> newer = PollResult{"https://realm.test", "newer", "1.4"};
    const std::optional<PollResult> none;
    struct Case {
        const char* name;
        StatusData data;
        std::optional<PollResult> poll;
        HomeStatus expected;
    };
    StatusData running = installed_realm();
    running.game_running = true;
    StatusData downloading = installed_realm();
    downloading.busy = true;
    downloading.progress = {"Downloading", "Patch_D2.mpq", 0.4f, true};
    StatusData title_only = downloading;
    title_only.progress.detail.clear();
    StatusData fresh;
    StatusData up_to_date = installed_realm();
    up_to_date.up_to_date = true;
    StatusData failed = installed_realm();
    failed.outcome = {Tone::Failed, "The site did not answer."};
    StatusData fresh_failed;
    fresh_failed.outcome = {Tone::Failed, "The site did not answer. Installing needs the realm's site: INSTALL comes back once it answers."};
    StatusData fresh_told;
    fresh_told.outcome = {Tone::Success, "Installed."};
    StatusData same_files = installed_realm();
    same_files.verified_fingerprint = "newer";
    StatusData no_revision_poll = installed_realm();

    const std::vector<Case> cases{
        {"update out", installed_realm(), newer,
         {"An update is out", Colour::Amber,
          "The realm has sent patch 1.4 since the last check. Check for updates brings them down."}},
        {"update out without a revision", no_revision_poll, PollResult{"https://realm.test", "newer", ""},
         {"An update is out", Colour::Amber,
          "The realm has sent new files since the last check. Check for updates brings them down."}},
        {"another realm's poll", installed_realm(), PollResult{"https://other.test", "newer", "1.4"},
         {"Not checked against the realm yet", Colour::Muted, ""}},
        {"poll saw the checked files", same_files, newer, {"Not checked against the realm yet", Colour::Muted, ""}},
        {"game running hides an update", running, newer,
         {"The game is running", Colour::Muted, "The launcher checks the files when it closes."}},
        {"downloading", downloading, newer, {"Downloading: Patch_D2.mpq", Colour::Amber, ""}},
        {"title alone", title_only, none, {"Downloading", Colour::Amber, ""}},
        {"not installed", fresh, none, {"Not installed on this computer", Colour::Muted, ""}},
        {"not installed, the site down", fresh_failed, none,
         {"Not installed on this computer", Colour::Muted,
          "The site did not answer. Installing needs the realm's site: INSTALL comes back once it answers."}},
        {"not installed after a good outcome", fresh_told, none, {"Not installed on this computer", Colour::Muted, ""}},
        {"up to date", up_to_date, none, {"Up to date", Colour::Green, ""}},
        {"failed check", failed, none, {"The last check did not finish", Colour::Red, "The site did not answer."}},
        {"never checked", installed_realm(), none, {"Not checked against the realm yet", Colour::Muted, ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(home_status(c.data, c.poll, "https://realm.test"), c.expected) << c.name;
}

TEST(BusyCaption, FollowsTheJobsPhase) {
    EXPECT_EQ(busy_caption(Phase::Working), "WORKING");
    EXPECT_EQ(busy_caption(Phase::Checking), "CHECKING");
    EXPECT_EQ(busy_caption(Phase::Updating), "UPDATING");
    EXPECT_EQ(busy_caption(Phase::Installing), "INSTALLING");

    StatusData data;
    EXPECT_EQ(main_button_caption(data), "INSTALL");
    data.state.installed = true;
    EXPECT_EQ(main_button_caption(data), "PLAY");
    data.busy = true;
    data.progress = {"Downloading", "", 0.456f, true, Phase::Updating};
    EXPECT_EQ(main_button_caption(data), "UPDATING 45%");
    data.progress.has_fraction = false;
    EXPECT_EQ(main_button_caption(data), "UPDATING");
}

// An update that counts its bytes: how far, then how fast and how long once a rate is known.
TEST(BusyCaption, AnUpdateSaysItsBytesItsSpeedAndTheTimeLeft) {
    const auto text = [](std::uint64_t done, std::uint64_t total, double rate) {
        Progress progress;
        progress.bytes_done = done, progress.bytes_total = total, progress.bytes_per_second = rate;
        return byte_progress_text(progress);
    };
    EXPECT_EQ(text(0, 0, 0), "") << "a job that counts no bytes";
    constexpr std::uint64_t mb = 1u << 20;  // the launcher's MB
    EXPECT_EQ(text(48 * mb, 312 * mb, 0), "48 MB of 312 MB");
    EXPECT_EQ(text(48 * mb, 312 * mb, 6.1 * mb), "48 MB of 312 MB · 6.1 MB/s · 44 s left");
    EXPECT_EQ(text(12 * mb, 312 * mb, 1.0 * mb), "12 MB of 312 MB · 1.0 MB/s · 5 min left");
    EXPECT_EQ(text(312 * mb, 312 * mb, 5.0 * mb), "312 MB of 312 MB · 5.0 MB/s · 0 s left");
    // A line that has sent nothing for seconds: no old rate, and no time left said.
    Progress stalled;
    stalled.bytes_done = 12 * mb, stalled.bytes_total = 312 * mb, stalled.bytes_per_second = 1.0 * mb;
    const auto now = std::chrono::steady_clock::now();
    stalled.counted = now - std::chrono::seconds(3);
    EXPECT_EQ(byte_progress_text(stalled, now), "12 MB of 312 MB · 0.0 MB/s");
    stalled.counted = now - std::chrono::milliseconds(500);
    EXPECT_EQ(byte_progress_text(stalled, now), "12 MB of 312 MB · 1.0 MB/s · 5 min left");
}

// The gauge of an update that counts bytes is the whole update's; its rate is that of the last few seconds.
TEST(ByteMeter, CountsTheFilesDoneAndTheOneUnderWay) {
    ByteMeter meter;
    meter.start(1000);
    meter.at(200);
    EXPECT_EQ(meter.done(), 200u);
    meter.file_done(400);
    meter.at(100);
    EXPECT_EQ(meter.done(), 500u);
    EXPECT_EQ(meter.per_second(), 0) << "too short a time to say";
    meter.start(0);
    EXPECT_EQ(meter.total(), 0u);
}

TEST(InstallWaitsForSite, OnlyWhileNothingIsInstalledAndTheSiteHasNotAnswered) {
    StatusData fresh;
    StatusData answered;
    answered.site_answered = true;
    StatusData asking;
    asking.busy = true;
    const struct {
        const char* name;
        StatusData data;
        bool waits;
    } cases[] = {{"not heard", fresh, true}, {"answered", answered, false}, {"asking now", asking, false},
                 {"installed", installed_realm(), false}};
    for (const auto& c : cases) EXPECT_EQ(install_waits_for_site(c.data), c.waits) << c.name;
}

TEST(OptionsMenu, FollowsTheStateTable) {
    EXPECT_EQ(options_menu(false, false, true), (OptionsMenu{true, true, true, true, true}));
    EXPECT_EQ(options_menu(false, false, false), (OptionsMenu{false, false, true, false, true}));
    EXPECT_EQ(options_menu(false, true, true), (OptionsMenu{false, true, true, true, false}));
    EXPECT_EQ(options_menu(true, false, true), (OptionsMenu{false, false, false, true, false}));
    EXPECT_EQ(options_menu(true, true, false), (OptionsMenu{false, false, false, false, false}));
    EXPECT_EQ(options_menu(false, true, false), (OptionsMenu{false, false, true, false, false}));
}

TEST(RealmStateLine, GivesTheFirstStateWordAndThePatch) {
    StatusData data;
    EXPECT_EQ(realm_state_line(data, false), "Not installed");
    data.state.installed = true;
    EXPECT_EQ(realm_state_line(data, false), "Installed");
    data.up_to_date = true;
    EXPECT_EQ(realm_state_line(data, false), "Up to date");
    EXPECT_EQ(realm_state_line(data, true), "An update is out");
    data.busy = true;
    data.progress = {"Copying the game", "", 0, false, Phase::Installing};
    EXPECT_EQ(realm_state_line(data, true), "Installing");
    data.game_running = true;
    auto manifest = std::make_shared<Manifest>();
    manifest->home.patch = PatchNote{"1.4b", "", "Patch 1.4b", ""};
    data.manifest = manifest;
    EXPECT_EQ(realm_state_line(data, false), "Playing · Patch 1.4b");
}

TEST(NavigationItems, ShowPatchNotesOnlyWithALink) {
    const auto labels = [](const std::vector<NavigationItem>& items) {
        std::string joined;
        for (const auto& item : items) joined += item.label + "|" + item.link + ";";
        return joined;
    };
    EXPECT_EQ(labels(navigation_items("https://r.test", std::nullopt)),
              "HOME|;COMPENDIUM|https://r.test/compendium;LADDER|https://r.test/ladder;REALM SITE|https://r.test;");
    EXPECT_EQ(labels(navigation_items("https://r.test", PatchNote{"2", "https://r.test/p", "", ""})).substr(0, 35),
              "HOME|;PATCH NOTES|https://r.test/p;");
    EXPECT_EQ(navigation_items("https://r.test", PatchNote{"2", "", "", ""}).size(), 4u);
}

TEST(PlayerNotes, ComeInOrderWithTheirColoursAndLinks) {
    StatusData data = installed_realm();
    data.state.played = false;
    auto manifest = std::make_shared<Manifest>();
    manifest->announcements = {{"Ladder resets Friday", "a", false}, {"Server move tonight", "b", true}, {"Third", "c", false}};
    data.manifest = manifest;
    data.kept_notes = {"Kept yours: d2gl.ini", "Kept yours: D2Mod.ini"};
    data.settings_note = "Two settings need a look.";
    const std::optional<Notice> notice = Notice{Tone::Failed, "The game could not start."};
    NoteSources sources{&data, &notice, "https://r.test/gateway.reg", "2.1", "https://r.test", false};

    const auto notes = player_notes(sources);
    ASSERT_EQ(notes.size(), 7u);
    EXPECT_EQ(notes[0], (PlayerNote{"Ladder resets Friday", Colour::Gold, "", ""}));
    EXPECT_EQ(notes[1].colour, Colour::Amber);
    EXPECT_EQ(notes[2], (PlayerNote{"The game could not start.", Colour::Red, "Get the gateway file", "https://r.test/gateway.reg"}));
    EXPECT_EQ(notes[3], (PlayerNote{"Kept yours: d2gl.ini\nKept yours: D2Mod.ini", Colour::Amber, "", ""}));
    EXPECT_EQ(notes[4].text, "Two settings need a look.");
    EXPECT_TRUE(notes[5].text.starts_with("This computer offers OpenGL 2.1;"));
    EXPECT_EQ(notes[6].link_text, "Make an account");
    EXPECT_TRUE(notes[6].text.ends_with("before you press Play, if you have not yet."));

    sources.test_realm = true;
    EXPECT_TRUE(player_notes(sources).back().text.ends_with("an account made on the PTR's site is for the PTR only."));
    data.state.played.reset();  // not known: no account note
    sources.low_gl.reset();
    const std::optional<Notice> none;
    sources.notice = &none;
    data.kept_notes.clear();
    data.settings_note.clear();
    EXPECT_EQ(player_notes(sources).size(), 2u);
}

TEST(ListedPick, AnswersEachCallWithItsPiece) {
    EXPECT_EQ(listed_pick("/games/d2;/games/new", 0), "/games/d2");
    EXPECT_EQ(listed_pick("/games/d2;/games/new", 1), "/games/new");
    EXPECT_EQ(listed_pick("/games/d2;/games/new", 2), std::nullopt);
    EXPECT_EQ(listed_pick(";/games/new", 0), std::nullopt);
    EXPECT_EQ(listed_pick("", 0), std::nullopt);
}

}  // namespace
}  // namespace larkspire
