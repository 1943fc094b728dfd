#include "app/control/controller.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <variant>

#include "app/files/launcher_files.h"
#include "app/files/startup.h"
#include "app/jobs/launcher_state.h"
#include "app/jobs/self_update.h"
#include "app/play/site_poll.h"
#include "app/play/tray.h"
#include "core/names.h"
#include "core/play.h"
#include "core/install.h"
#include "platform/environment.h"
#include "platform/shell.h"

namespace larkspire {

Controller::Controller(ControllerSetup setup, Runner& runner) : setup_(std::move(setup)), runner_(runner) {}

Controller::~Controller() { close(); }

void Controller::close() {
    // The workers end after the job they run; the runner they run on waits for them.
    contexts_.clear();
    retired_.clear();
    active_ = 0;
}

std::int64_t Controller::now_seconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(setup_.system.clock->now().time_since_epoch()).count();
}

void Controller::open_quietly(const std::string& target) const {
    if (setup_.open) setup_.open(target);
    else (void)platform::open_target(target);  // a link or folder that cannot be opened is ignored here
}

std::unique_ptr<RealmContext> Controller::start_context(const KnownRealm& entry, bool chosen, bool last_heard) {
    platform::FileSystem& fs = files();
    const auto folder = launcher_folder(entry.site, fs);
    if (!folder) return nullptr;
    auto context = std::make_unique<RealmContext>();
    context->entry = entry;
    context->folder = *folder;
    // What is read now is in the status already; what another process saves later is taken in as it comes.
    context->state_seen = stamp_reader(fs)(*folder / STATE_FILE);
    LauncherState state = read_state(*folder, fs);
    if (!state.installed)
        if (const auto previous = read_previous_settings(entry.site, fs))
            if (platform::is_folder(fs, path_from_utf8(previous->game_dir))) state.windowed = previous->windowed;
    const auto last = last_heard ? last_heard_manifest(state) : nullptr;  // read before the lock is taken
    context->status->update([&](StatusData& data) {
        data.state = std::move(state);
        data.gl_version = setup_.gl_version;
        data.manifest = last;
    });
    JobContext jobs{.system = setup_.system,
                    .site = entry.site,
                    .launcher_folder = *folder,
                    .status = context->status,
                    .repaint = setup_.repaint,
                    .chosen_realm = chosen,
                    .trust = realm_trust(*folder, fs),
                    .download_limit = setup_.download_limit};
    if (setup_.on_status)
        jobs.repaint = [repaint = setup_.repaint, on_status = setup_.on_status, status = context->status] {
            if (repaint) repaint();
            on_status(*status);
        };
    if (chosen && setup_.updates_itself) jobs.kept.put(SelfUpdate{setup_.system.executable, setup_.started_by_update});
    if (setup_.handler) context->worker.emplace(std::move(jobs), context->queue, setup_.handler, &runner_);
    else context->worker.emplace(start_worker(std::move(jobs), context->queue, &runner_));
    return context;
}

void Controller::open(const std::string& home_site, const Opening& how) {
    platform::FileSystem& fs = files();
    const auto home = launcher_folder(home_site, fs);
    RealmList list = merge_realms(home_site, home ? read_realm_list(*home, fs) : RealmList{}, std::nullopt, {});
    home_site_ = home_site;
    if (home) home_folder_ = *home;
    list_ = list;
    const std::string shown = how.only.value_or(list.active);
    std::vector<KnownRealm> entries;
    for (const auto& entry : list.realms)
        if (!how.only || entry.site == *how.only) entries.push_back(entry);
    // A realm the list does not name (a site given by hand): the home realm's default entry.
    if (how.only && entries.empty()) entries.push_back({RealmKind::Live, default_realm_name(RealmKind::Live), *how.only});
    for (const auto& entry : entries) {
        const bool chosen = entry.site == shown;
        if (auto context = start_context(entry, chosen, how.last_heard)) {
            if (chosen) active_ = contexts_.size();
            contexts_.push_back(std::move(context));
        }
    }
    for (std::size_t i = 0; i < contexts_.size(); ++i) {
        if (i != active_) {
            contexts_[i]->queue->push(Refresh{});
        } else if (how.first) {
            for (const auto& job : *how.first) contexts_[i]->queue->push(job);
        } else {
            contexts_[i]->queue->push(FullCheck{});
        }
    }
    if (home) write_realm_list(*home, list, fs);
}

void Controller::follow_realm_list() {
    RealmContext* home = nullptr;
    for (auto& context : contexts_)
        if (context->entry.site == home_site_) home = context.get();
    if (!home) return;
    const auto manifest = home->status->update([](StatusData& data) { return data.manifest; });
    if (!manifest || manifest->realms.empty() || manifest->realms == taken_from_manifest_) return;
    taken_from_manifest_ = manifest->realms;
    RealmList list = merge_realms(home_site_, list_, manifest->realms, installed_sites(list_, files()));
    if (list == list_) return;
    const std::string was_active = contexts_.empty() ? std::string() : contexts_[active_]->entry.site;
    std::vector<std::unique_ptr<RealmContext>> kept;
    for (const auto& entry : list.realms) {
        std::unique_ptr<RealmContext> context;
        for (auto& existing : contexts_)
            if (existing && existing->entry.site == entry.site) {
                context = std::move(existing);
                context->entry = entry;  // the list's name replaces a placeholder at once
            }
        if (!context) {
            context = start_context(entry, entry.site == list.active);
            if (context) context->queue->push(Refresh{});
        }
        if (context) kept.push_back(std::move(context));
    }
    for (auto& dropped : contexts_)
        if (dropped) {
            dropped->queue->close();
            retired_.push_back(std::move(dropped));
        }
    contexts_ = std::move(kept);
    list_ = list;
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < contexts_.size(); ++i)
        if (contexts_[i]->entry.site == list.active) chosen = i;
    if (!contexts_.empty() && contexts_[chosen]->entry.site != was_active) {
        select_realm(chosen);
        return;
    }
    active_ = chosen;
    if (!home_folder_.empty()) write_realm_list(home_folder_, list, files());
}

void Controller::quiet_poll(const RealmContext& realm, const StatusData& snapshot) {
    if (snapshot.busy || snapshot.game_running) {
        last_poll_ = now_seconds();
        return;
    }
    // With nothing installed there is no update to see; but INSTALL waits for a site that has not answered, so
    // it is asked again at least every minute, and a first answer brings the realm's page in with a check.
    const bool waiting = install_waits_for_site(snapshot) && snapshot.outcome.tone == Tone::Failed;
    if (!snapshot.state.installed && !waiting) return;
    const std::int64_t interval = waiting ? std::min<std::int64_t>(setup_.poll_seconds, 60) : setup_.poll_seconds;
    if (last_poll_ && now_seconds() < *last_poll_ + interval) return;
    if (!poll_.done()) return;
    last_poll_ = now_seconds();
    poll_ = runner_.start([status = realm.status, site = realm.entry.site, trust = realm_trust(realm.folder, files()),
                           waiting, repaint = setup_.repaint](std::stop_token stop) {
        if (poll_site(*status, site, trust, {}, stop) && waiting) status->post(CheckNow{});
        if (repaint) repaint();
    });
}

bool Controller::handle_events(std::size_t index) {
    RealmContext& context = *contexts_[index];
    const bool active = index == active_;
    for (WindowEvent& event : context.status->take_events()) {
        if (std::holds_alternative<QuitNow>(event)) return false;
        if (std::holds_alternative<CheckNow>(event)) {
            ++asked_checks;
            context.queue->push(FullCheck{});
            if (active) play = {};
        } else if (const auto* changed = std::get_if<FileChanged>(&event)) {
            // The page reads the realm's new d2gl.ini beside the frames, and takes it in when it is there.
            if (active && video && changed->key == path_key(RENDERER_FILE)) {
                const auto folder = path_from_utf8(context.status->update([](StatusData& data) { return data.state.game_dir; }));
                renderer_loading.start(runner_, [folder, &fs = files()] { return RendererSettings::load(folder, fs); },
                                       setup_.repaint);
            }
        } else if (auto* notice = std::get_if<PlayNotice>(&event)) {
            if (active) play = {std::move(notice->notice), std::move(notice->gateway_file_link)};
        }
    }
    return true;
}

bool Controller::update() {
    if (contexts_.empty()) return true;
    const auto now = std::chrono::steady_clock::now();
    const bool look_at_states = !states_looked_at_ || now - *states_looked_at_ >= std::chrono::seconds(1);
    if (look_at_states) states_looked_at_ = now;
    for (std::size_t i = 0; i < contexts_.size(); ++i) {
        RealmContext& context = *contexts_[i];
        // The command line or another window may have changed this realm's state: show what is saved.
        if (look_at_states) (void)pick_up_saved_state(*context.status, context.folder, files(), context.state_seen);
        if (!handle_events(i)) return false;
    }
    follow_realm_list();
    if (contexts_.empty()) return true;
    RealmContext& active = *contexts_[active_];
    shown_ = active.status->snapshot();
    const StatusData& snapshot = shown_;
    if (screen == Screen::Home) quiet_poll(active, snapshot);
    else if (snapshot.busy || snapshot.game_running) last_poll_ = now_seconds();

    // An install started on the install page has ended: back home once the realm is installed.
    if (screen == Screen::Install && install_started && !snapshot.busy && !snapshot.state.game_dir.empty()) {
        install_started = false;
        if (snapshot.state.installed) {
            install_page = {};
            screen = Screen::Home;
        }
    }
    return true;
}

void Controller::select_realm(std::size_t index) {
    if (index >= contexts_.size()) return;
    active_ = index;
    RealmContext& chosen = *contexts_[index];
    list_.active = chosen.entry.site;
    if (!home_folder_.empty()) write_realm_list(home_folder_, list_, files());
    go_home();
    play = {};
    install_started = false;
    const bool running = chosen.status->update([](StatusData& data) { return data.game_running; });
    if (!running) chosen.queue->push(FullCheck{});
}

void Controller::load_video_page(const StatusData& snapshot) {
    video.reset();
    renderer_loading.reset();
    video_loading.start(
        runner_,
        [folder = path_from_utf8(snapshot.state.game_dir), windowed = snapshot.state.windowed, &fs = files()] {
            return VideoPage::load(folder, windowed, fs);
        },
        setup_.repaint);
}

void Controller::go_home() {
    install_page = {};
    video.reset();
    video_loading.reset();
    renderer_loading.reset();
    leave_question = false;
    screen = Screen::Home;
}

void Controller::cancel() {
    if (!contexts_.empty() && realm().worker) realm().worker->cancel();
}

void Controller::run(Job job) {
    if (!contexts_.empty()) realm().queue->push(std::move(job));
}

void Controller::wait_for_jobs() {
    if (contexts_.empty() || !realm().worker) return;
    // A job of no work behind the others: once it has run (or been let go with the queue), they all have.
    struct Reached {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        void mark() {
            {
                std::lock_guard lock(mutex);
                reached = true;
            }
            changed.notify_all();
        }
    };
    const auto reached = std::make_shared<Reached>();
    RealmContext& shown = realm();
    shown.queue->push(Task{.phase = Phase::Working, .title = {}, .run = [reached](JobContext&) {
        reached->mark();
        return Outcome{};
    }});
    std::unique_lock lock(reached->mutex);
    while (!reached->reached && !shown.worker->ended())
        reached->changed.wait_for(lock, std::chrono::milliseconds(20));
}

std::size_t Controller::watched_games() const {
    std::lock_guard lock(watchers_mutex_);
    return watchers_.size();
}

void Controller::wait_for_games() {
    std::vector<TaskHandle> watchers;
    {
        std::lock_guard lock(watchers_mutex_);
        watchers = watchers_;
    }
    for (const auto& watcher : watchers) watcher.wait();
}

void Controller::look_at_folder(const std::filesystem::path& folder) {
    install_page.clean_folder = folder;
    realm().queue->push(LookAtFolder{folder});
}

bool already_excluded(const StatusData& snapshot, const std::filesystem::path& target) {
    return !snapshot.state.excluded.empty() && same_folder(snapshot.state.excluded, utf8_of(target));
}

std::optional<InstallRequest> Controller::install_request(const StatusData& snapshot) const {
    const InstallPage& page = install_page;
    InstallRequest request;
    request.window = setup_.window;
    const RealmContext& shown = *contexts_.at(active_);
    const std::string display = realm_display_name(shown.entry, snapshot.manifest.get());
    TargetChoice choice{std::nullopt, false, page.picked_target, folder_name(display),
                        platform::environment_variable("LOCALAPPDATA")};
    switch (page.way) {
    case InstallPage::Way::None: return std::nullopt;
    case InstallPage::Way::Clean:
        // The install checks the folder again itself and names what is missing.
        if (!page.clean_folder) return std::nullopt;
        request.source = *page.clean_folder;
        request.in_place = page.install_here;
        break;
    case InstallPage::Way::CopyPrevious:
        request.source = path_from_utf8(page.previous->game_dir);
        request.from_previous = true;
        break;
    case InstallPage::Way::PlayInPlace:
        request.source = path_from_utf8(page.previous->game_dir);
        request.in_place = true;
        break;
    }
    choice.source = request.source;
    choice.in_place = request.in_place;
    if (request.in_place) {
        request.target = request.source;
    } else if (const auto target = default_target(choice)) {
        request.target = *target;
    } else {
        return std::nullopt;
    }
    // Windows Security is asked only where it exists and does not already leave the folder alone.
    request.exclude = page.leave_alone && !already_excluded(snapshot, request.target);
    return request;
}

void Controller::install(const InstallRequest& request) {
    realm().status->update([](StatusData& data) { data.folder_look.reset(); });
    install_started = true;
    realm().queue->push(Install{request});
}

void Controller::choose_windowed(bool windowed) {
    if (!contexts_.empty()) remember_window_choice(*realm().status, realm().folder, windowed, files());
}

void Controller::save_video_page() {
    if (contexts_.empty() || !video) return;
    if (video->save(files())) remember_window_choice(*realm().status, realm().folder, video->resolution().windowed(), files());
}

void Controller::realm_video_preset() {
    if (contexts_.empty() || !video) return;
    if (video->preset_realm() == RendererSettings::RealmPreset::NeedsRealmCopy)
        realm().queue->push(TakeRealmCopy{std::string(RENDERER_FILE)});
}

void Controller::send_logs() {
    realm().queue->push(SendLogs{SendLogsRequest{logs.account, logs.note, logs.include_dumps}});
}

void Controller::carry_out(const HomeAction& action, const StatusData& snapshot) {
    if (contexts_.empty()) return;
    RealmContext& shown = realm();
    switch (action.kind) {
    case HomeAction::Kind::Play: {
        // On the realm's worker: Wine's regedit takes seconds, and nothing that draws waits for it.
        PlaySeams seams{.system = setup_.system, .watch = {}, .window = setup_.window};
        if (setup_.watch_games)
            seams.watch = [this](TrayWatch watch) {
                // The game's watcher, a task on the runner: stopped and waited for when the launcher closes.
                TaskHandle watcher = runner_.start([watch = std::move(watch), &runner = runner_](std::stop_token stop) mutable {
                    watch.stop = std::move(stop);
                    watch.runner = &runner;
                    auto tray = platform::make_tray_icon();
                    watch_game(std::move(watch), *tray);
                });
                std::lock_guard lock(watchers_mutex_);
                watchers_.push_back(std::move(watcher));
            };
        play = {};
        shown.queue->push(play_task({shown.status, shown.folder, setup_.repaint, shown.entry.name, shown.test(), shown.entry.site},
                                    std::move(seams)));
        break;
    }
    case HomeAction::Kind::Cancel:
        cancel();
        break;
    case HomeAction::Kind::Install: {
        install_page = {};
        if (const auto previous = read_previous_settings(shown.entry.site, files()))
            if (platform::is_folder(files(), path_from_utf8(previous->game_dir))) install_page.previous = previous;
        install_started = false;
        screen = Screen::Install;
        break;
    }
    case HomeAction::Kind::CheckForUpdates:
        play = {};
        shown.queue->push(FullCheck{});
        break;
    case HomeAction::Kind::LimitDownloads:
        remember_choice(*shown.status, shown.folder, files(), &LauncherState::download_limit, action.limit);
        break;
    case HomeAction::Kind::AskAbove:
        remember_choice(*shown.status, shown.folder, files(), &LauncherState::ask_above, action.limit);
        break;
    case HomeAction::Kind::ApproveUpdate:
        play = {};
        shown.queue->push(FullCheck{.approved = true});
        break;
    case HomeAction::Kind::VerifyEveryFile:
        play = {};
        shown.queue->push(FullCheck{.every_file = true});
        break;
    case HomeAction::Kind::VideoOptions:
        load_video_page(snapshot);
        leave_question = false;
        screen = Screen::Video;
        break;
    case HomeAction::Kind::SendLogs:
        shown.queue->push(GatherLogs{});
        screen = Screen::SendLogs;
        break;
    case HomeAction::Kind::OpenGameFolder:
        if (!snapshot.state.game_dir.empty()) open_quietly(snapshot.state.game_dir);
        break;
    case HomeAction::Kind::OpenLink:
        open_quietly(action.link);
        break;
    case HomeAction::Kind::ChooseRealm:
        if (action.realm != active_) select_realm(action.realm);
        break;
    }
}

}  // namespace larkspire
