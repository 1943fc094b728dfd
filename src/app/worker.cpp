#include "app/worker.h"

#include <system_error>

#include "app/art.h"
#include "app/check.h"
#include "app/install.h"
#include "app/locks.h"
#include "app/records.h"
#include "core/names.h"
#include "core/text.h"

namespace larkspire {

bool JobQueue::push(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
    return true;
}

std::optional<Job> JobQueue::pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
    if (jobs_.empty()) return std::nullopt;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

void JobQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

namespace {

void repaint(WorkerContext& context) {
    if (context.repaint) context.repaint();
}

void run_worker(WorkerSetup setup, const JobRunner& runner) {
    WorkerContext context{make_site_client(setup.site, setup.timeouts), setup.launcher_folder, setup.status,
                          setup.repaint, setup.chosen_realm, setup.self_update};
    while (auto job = setup.queue->pop()) {
        context.status->update([](StatusData& data) {
            data.busy = true;
            data.outcome.text.clear();
        });
        repaint(context);

        Outcome outcome;
        try {
            outcome = runner(context, *job);
        } catch (...) {
            // The last guard: a fault inside one job never ends the worker.
            outcome = {OutcomeMark::Failed, INTERNAL_FAULT};
        }

        context.status->update([&](StatusData& data) {
            data.busy = false;
            data.progress = Progress{};
            data.outcome = outcome.text.empty() ? Outcome{} : outcome;
        });
        repaint(context);
    }
}

Outcome failed(std::string text) { return {OutcomeMark::Failed, std::move(text)}; }

Outcome full_check(WorkerContext& context, bool check_files) {
    const auto manifest = fetch_manifest(context);
    if (!manifest) {
        if (!check_files) return failed(manifest.error());
        context.status->update([](StatusData& data) { data.up_to_date = false; });
        repaint(context);
        // Nothing to play yet: the player needs to hear that the install waits for the site.
        if (!copy_state(context).installed)
            return failed(fill("{} Installing needs the realm's site, so try again once it answers.", manifest.error()));
        return failed(fill("{} The game can still be played with the files it has.", manifest.error()));
    }
    refresh_art(context, **manifest);

    std::optional<std::string> update_problem;
    if (context.chosen_realm && context.self_update) {
        const auto updated = update_launcher(context, **manifest, *context.self_update);
        if (updated && *updated == SelfUpdateResult::Updated) return {};  // the new build takes over
        if (!updated) update_problem = updated.error();
    }
    const auto with_problem = [&]() -> Outcome { return update_problem ? failed(*update_problem) : Outcome{}; };
    if (!check_files) return with_problem();
    const LauncherState state = copy_state(context);
    if (state.game_dir.empty() || !state.installed) return with_problem();
    const auto checked = check_and_update(context, **manifest, path_from_utf8(state.game_dir));
    if (!checked) return failed(checked.error());
    if (update_problem) return {OutcomeMark::Plain, fill("{} {}", *checked, *update_problem)};
    if (checked->empty()) return {};
    return {OutcomeMark::Success, *checked};
}

Outcome take_realm_copy(WorkerContext& context, const TakeRealmCopy& job) {
    const auto manifest = fetch_manifest(context);
    if (!manifest) return failed(manifest.error());
    const std::string key = path_key(job.path);
    const ManifestFile* file = nullptr;
    for (const auto& candidate : (*manifest)->files)
        if (candidate.key == key) file = &candidate;
    if (!file) return failed(fill("The realm has no {}.", job.path));

    const LauncherState state = copy_state(context);
    const auto game = path_from_utf8(state.game_dir);
    std::error_code ec;
    if (state.game_dir.empty() || !std::filesystem::is_directory(game, ec))
        return failed(fill("The game folder {} is not there any more. Install again to choose it.", state.game_dir));

    WrittenRecords written(context.launcher_folder, game);
    if (auto brought = bring_realm_file(context, game, *file, written, fill("{} (1 of 1)", file->path)); !brought)
        return failed(brought.error().text);
    const auto target = platform::existing_case(game, file->path);
    context.status->update([&](StatusData& data) { data.changed_files.insert(file->key); });
    change_state(context, [&](LauncherState& s) { s.written[path_key(utf8_of(target))] = file->sha256; });
    return {};
}

}  // namespace

LauncherState copy_state(WorkerContext& context) {
    return context.status->update([](StatusData& data) { return data.state; });
}

void change_state(WorkerContext& context, const std::function<void(LauncherState&)>& change) {
    const LauncherState copy = context.status->update([&](StatusData& data) {
        change(data.state);
        return data.state;
    });
    repaint(context);
    (void)write_state(context.launcher_folder, copy);
}

Worker::Worker(WorkerSetup setup, JobRunner runner)
    : queue_(setup.queue),
      thread_([setup = std::move(setup), runner = std::move(runner)]() mutable {
          try {
              run_worker(std::move(setup), runner);
          } catch (...) {
              // Making the client or waiting on the queue failed: nothing is left to report to.
          }
      }) {}

Worker::~Worker() {
    if (queue_) queue_->close();
    join();
}

void Worker::join() {
    if (thread_.joinable()) thread_.join();
}

Worker start_worker(WorkerSetup setup) { return Worker(std::move(setup), run_job); }

namespace {

// The jobs that write the realm's records, and the game folder each one changes, if any.
std::optional<std::optional<std::filesystem::path>> folders_to_lock(WorkerContext& context, const Job& job) {
    using Folder = std::optional<std::filesystem::path>;
    const auto game_dir = [&]() -> Folder {
        const LauncherState state = copy_state(context);
        if (state.game_dir.empty()) return std::nullopt;
        return path_from_utf8(state.game_dir);
    };
    if (std::holds_alternative<FullCheck>(job) || std::holds_alternative<TakeRealmCopy>(job)) return game_dir();
    if (std::holds_alternative<Refresh>(job)) return Folder();
    if (const auto* install = std::get_if<Install>(&job))
        return Folder(install->request.in_place ? install->request.source : install->request.target);
    return std::nullopt;
}

}  // namespace

Outcome run_job(WorkerContext& context, const Job& job) {
    HeldLocks held;
    if (const auto folders = folders_to_lock(context, job)) {
        auto locked = lock_folders(context, *folders);
        if (!locked) return failed(locked.error());
        held = std::move(*locked);
        // The job that held the folder (another launcher, the command line) may have changed this realm's state
        // file: start from what it left, when that reads, rather than write an older copy over it.
        if (held.waited)
            if (const LauncherState fresh = read_state(context.launcher_folder); fresh != LauncherState{}) {
                context.status->update([&](StatusData& data) { data.state = fresh; });
                if (context.repaint) context.repaint();
            }
    }
    return std::visit(
        [&](const auto& kind) -> Outcome {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, FullCheck>) return full_check(context, true);
            else if constexpr (std::is_same_v<Kind, Refresh>) return full_check(context, false);
            else if constexpr (std::is_same_v<Kind, TakeRealmCopy>) return take_realm_copy(context, kind);
            else if constexpr (std::is_same_v<Kind, LookAtFolder>) return look_at_folder(context, kind.folder);
            else if constexpr (std::is_same_v<Kind, Install>) return run_install(context, kind.request);
            else if constexpr (std::is_same_v<Kind, GatherLogs>) return gather_logs(context);
            else return send_logs(context, kind.request);
        },
        job);
}

void set_progress(WorkerContext& context, std::string title, std::string detail, float fraction, bool has_fraction) {
    context.status->update([&](StatusData& data) {
        data.progress = Progress{std::move(title), std::move(detail), fraction, has_fraction};
    });
    repaint(context);
}

std::expected<std::shared_ptr<const Manifest>, std::string> fetch_manifest(WorkerContext& context) {
    set_progress(context, "Asking the realm what is current", "", 0, false);
    auto text = get_manifest_text(context.client);
    auto parsed = text ? parse_manifest(*text) : std::expected<Manifest, std::string>(std::unexpected(text.error()));
    if (parsed) {
        auto manifest = std::make_shared<const Manifest>(std::move(*parsed));
        context.status->update([&](StatusData& data) { data.manifest = manifest; });
        repaint(context);
        // The same text as last time changes nothing, so the state file is not written again.
        const bool same = context.status->update([&](StatusData& data) { return data.state.last_manifest == *text; });
        if (!same) change_state(context, [&](LauncherState& state) { state.last_manifest = std::move(*text); });
        return manifest;
    }

    // Keep showing what the realm last said, when nothing newer has been shown yet.
    const LauncherState state = copy_state(context);
    const bool has_manifest = context.status->update([](StatusData& data) { return data.manifest != nullptr; });
    if (!has_manifest)
        if (auto older = last_heard_manifest(state)) {
            context.status->update([&](StatusData& data) {
                if (!data.manifest) data.manifest = older;
            });
            repaint(context);
        }
    return std::unexpected(parsed.error());
}

}  // namespace larkspire
