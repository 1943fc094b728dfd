// The launcher's control, without a toolkit: one running context per realm of the list, the list's following, the
// quiet poll, the screen shown and its pages' fields, and what the player asks for. The window draws it and the
// command line drives it; both call it from one thread, and the workers reach it only through each realm's shared
// status and job queue.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/control/loading.h"
#include "app/files/realm_list.h"
#include "app/files/settings_files.h"
#include "app/jobs/worker.h"
#include "app/models/screens.h"
#include "app/models/video_page.h"
#include "app/play/launch.h"
#include "platform/system.h"

namespace larkspire {

struct RealmContext {
    KnownRealm entry;
    std::filesystem::path folder;
    std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
    std::optional<Worker> worker;
    std::optional<FileStamp> state_seen;  // settings.json as it was last taken in

    bool test() const { return entry.kind == RealmKind::Test; }
    ~RealmContext() {
        if (queue) queue->close();  // the worker ends after the job it is running
    }
};

struct InstallPage {
    enum class Way : std::uint8_t { None, Clean, CopyPrevious, PlayInPlace };
    Way way = Way::None;
    std::optional<PreviousSettings> previous;           // the previous launcher's game, when its folder exists
    std::optional<std::filesystem::path> clean_folder;  // the 1.10f folder the player picked
    std::optional<std::filesystem::path> picked_target;
    bool install_here = false;  // "Install into this folder"
    bool leave_alone = false;   // "Leave the game folder alone"
};

struct LogsPage {
    std::string account, note;
    bool include_dumps = false;
};

// Whether Windows Security already leaves the folder alone, as the realm's state records.
bool already_excluded(const StatusData& snapshot, const std::filesystem::path& target);

struct ControllerSetup {
    platform::System system;
    // Called from any thread when a realm's status changed: the front end looks again.
    RepaintCallback repaint;
    // Called from a realm's worker, after `repaint`, with the realm's status: the command line prints its progress.
    std::function<void(SharedStatus&)> on_status;
    // The launcher's own program is brought up to the realm's build by the chosen realm's check; the command line
    // leaves that to the window.
    bool updates_itself = true;
    std::string gl_version;  // the window's OpenGL version, for the notes; none on the command line
    bool started_by_update = false;
    std::int64_t poll_seconds = 300;  // the quiet poll's interval (LARKSPIRE_TRAY_POLL)
    std::uintptr_t window = 0;        // the native window, for Play's dialogs
    // Whether a started game is watched (the tray icon, the check after it closes); the command line's play
    // without --wait leaves the game to itself.
    bool watch_games = true;
    std::optional<double> download_limit;  // the command line's --limit-rate
    // Opens a link or a folder for the player; empty: the system's own way.
    std::function<void(const std::string&)> open;
    // Runs the realms' jobs; empty: the launcher's own jobs (the tests give their own).
    JobHandler handler;
};

// How the realms open.
struct Opening {
    // Only this realm opens (the command line's), active whatever the list chose; none: every realm of the list,
    // the list's choice active.
    std::optional<std::string> only;
    // The active realm's first jobs; none: its full check. The others refresh.
    std::optional<std::vector<Job>> first;
    // What the launcher last heard from each realm is shown until its site answers; a check alone asks the site
    // first and falls back to it only when the site does not answer, so the command line does not read it ahead.
    bool last_heard = true;
};

class Controller {
public:
    // Every task of the controller (the realms' workers, the quiet poll, the games' watchers, the pages' loading)
    // runs on the runner, which must outlive it.
    Controller(ControllerSetup setup, Runner& runner);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Opens the home site's realms as its saved realm list has them: the chosen one checks its files first (or runs
    // what `how` gives), the others refresh. Nothing opens when the launcher has no folder for the site.
    void open(const std::string& home_site, const Opening& how = {});

    // Takes in what the realms' jobs said since the last call, follows the realm list the home realm's manifest
    // carries, and asks the site now and then while the active realm sits idle on the home page. False when the
    // launcher is to close.
    bool update();

    bool empty() const { return contexts_.empty(); }
    const std::vector<std::unique_ptr<RealmContext>>& realms() const { return contexts_; }
    std::size_t active() const { return active_; }
    RealmContext& realm() { return *contexts_.at(active_); }
    // The active realm's status as the last update() took it in: the frame's one copy of it.
    const StatusData& shown() const { return shown_; }
    const RealmList& realm_list() const { return list_; }

    // Makes the realm at `index` the one shown, and checks it unless its game is running.
    void select_realm(std::size_t index);
    // What the player pressed on the home page, with the frame's snapshot of the active realm.
    void carry_out(const HomeAction& action, const StatusData& snapshot);
    // The install page's folder look, its install and its way back.
    void look_at_folder(const std::filesystem::path& folder);
    void install(const InstallRequest& request);
    // The install page's request, when the page has everything it needs.
    std::optional<InstallRequest> install_request(const StatusData& snapshot) const;
    // The home page's Windowed tick, stored and saved at once.
    void choose_windowed(bool windowed);
    // The video page's Save (the window choice saved with it), and its realm preset, which asks the realm for its
    // d2gl.ini first when the game has a plain one (the page reads it again once it is there).
    void save_video_page();
    void realm_video_preset();
    // Opens a link or a folder for the player; one that cannot be opened is ignored.
    void open_quietly(const std::string& target) const;
    // The send-logs page's sending, with what the player wrote on it.
    void send_logs();
    // Leaves a sub-page for home, dropping what the page held.
    void go_home();
    // Starts reading the video page's model for the realm's game folder.
    void load_video_page(const StatusData& snapshot);
    // Stops the job the active realm is running at its next safe point.
    void cancel();
    // Queues a job on the active realm's worker.
    void run(Job job);
    // Waits until the active realm's worker has run every job queued so far, or has ended (its runner stopped).
    void wait_for_jobs();
    // The games started from here whose watchers ran, and the wait for them all to close.
    std::size_t watched_games() const;
    void wait_for_games();
    // How many checks the realms' own tasks asked for (a game that closed, a site that answered at last).
    std::size_t asked_checks = 0;

    // Drops every realm: their queues close and their workers end after the job they run (after the runner's
    // stop, at once). Nothing of the controller is used after it.
    void close();

    const platform::System& system() const { return setup_.system; }
    platform::FileSystem& files() const { return *setup_.system.files; }
    Runner& runner() const { return runner_; }

    // The screen shown and the pages' own fields, which the front end edits as the player types.
    Screen screen = Screen::Home;
    PlayWindow play;  // the home page's notice and the gateway file's link
    bool install_started = false;
    InstallPage install_page;
    std::optional<VideoPage> video;
    // The video page's model, and d2gl.ini again when the realm's copy came down.
    Loading<VideoPage> video_loading;
    Loading<RendererSettings> renderer_loading;
    bool leave_question = false;
    LogsPage logs;

private:
    std::unique_ptr<RealmContext> start_context(const KnownRealm& entry, bool chosen, bool last_heard = true);
    void follow_realm_list();
    void quiet_poll(const RealmContext& realm, const StatusData& snapshot);
    bool handle_events(std::size_t index);
    std::int64_t now_seconds() const;

    ControllerSetup setup_;
    Runner& runner_;
    std::vector<std::unique_ptr<RealmContext>> contexts_;
    std::size_t active_ = 0;
    StatusData shown_;
    // The realm list applied, and the realm entries last taken from the home realm's manifest.
    std::string home_site_;
    std::filesystem::path home_folder_;
    RealmList list_;
    std::vector<KnownRealm> taken_from_manifest_;
    // The quiet poll: one at a time, a task on the runner that publishes its answer in the realm's status.
    TaskHandle poll_;
    // The games' watchers, started from the realm's worker when a game starts.
    mutable std::mutex watchers_mutex_;
    std::vector<TaskHandle> watchers_;
    std::optional<std::int64_t> last_poll_;
    // Realm contexts dropped from the list: their queues are closed and their workers end after the job they run;
    // kept here so that nothing waits for that.
    std::vector<std::unique_ptr<RealmContext>> retired_;
    // When the realms' saved states were last looked at for changes from outside.
    std::optional<std::chrono::steady_clock::time_point> states_looked_at_;
};

}  // namespace larkspire
