#include "app/jobs/worker.h"
#include "app/jobs/open_ledger.h"
#include "core/install.h"

#include <system_error>
#include <fmt/format.h>

#include "app/jobs/launcher_state.h"
#include "app/jobs/art_job.h"
#include "app/jobs/check.h"
#include "app/jobs/install_job.h"
#include "app/jobs/locks.h"
#include "app/jobs/self_update.h"
#include "app/files/launcher_files.h"
#include "app/jobs/take_realm_copy.h"
#include "core/names.h"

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

// What the worker knows of the job it runs now, for Cancel.
struct Worker::Current {
    std::mutex mutex;
    std::optional<std::stop_source> job;
    void cancel() {
        std::lock_guard lock(mutex);
        if (job) job->request_stop();
    }
};

namespace {

void run_worker(JobContext& context, JobQueue& queue, const JobHandler& handler, Worker::Current& current,
                const std::stop_token& stop) {
    // A runner that stops wakes the wait for the next job and lets go of the ones queued.
    const std::stop_callback wake(stop, [&queue] { queue.close(); });
    // The connection's set-up (curl's and TLS's own start) is done while whoever made the worker gets its jobs ready.
    if (!context.site.empty()) (void)context.client();
    while (auto job = queue.pop()) {
        if (stop.stop_requested()) break;
        std::stop_source source;
        {
            std::lock_guard lock(current.mutex);
            current.job = source;
        }
        const std::stop_callback pass_on(stop, [&source] { source.request_stop(); });
        context.stop = source.get_token();

        const Task* task = std::get_if<Task>(&*job);
        context.publish([&](StatusData& data) {
            data.busy = true;
            if (task) data.progress = Progress{task->title, {}, 0, false, task->phase};
            else data.outcome.text.clear();
        });

        Outcome outcome;
        try {
            outcome = handler(context, *job);
        } catch (const std::exception& fault) {
            // The last guard: a fault inside one job never ends the worker. What it was doing goes with the
            // outcome, for the logs the player sends.
            outcome = failed(std::string(INTERNAL_FAULT), FailureKind::Internal);
            outcome.doing = fmt::format("{}: {}", job_name(*job), fault.what());
        } catch (...) {
            outcome = failed(std::string(INTERNAL_FAULT), FailureKind::Internal);
            outcome.doing = job_name(*job);
        }
        // Whatever a job that was asked to stop said on its way out, the player reads that it stopped; a job that
        // had finished before the stop came keeps what it did.
        if (source.stop_requested() && outcome.tone == Tone::Failed && outcome.kind != FailureKind::Internal)
            outcome = failed(stopped_text(*job), FailureKind::Stopped);
        {
            std::lock_guard lock(current.mutex);
            current.job.reset();
        }
        context.stop = {};

        context.publish([&](StatusData& data) {
            data.busy = false;
            data.progress = Progress{};
            if (!task || !outcome.text.empty()) data.outcome = outcome.text.empty() ? Outcome{} : outcome;
        });
    }
}

// `game`: the folder to check, where it is not the installed one (a plan of another folder).
Outcome full_check(JobContext& context, bool check_files, bool every_file = false, bool plan_only = false,
                   bool approved = false, const std::optional<std::filesystem::path>& game = std::nullopt) {
    // The folder's stamps are read beside the question to the realm, which is mostly waiting.
    CheckSeams seams;
    seams.every_file = every_file;
    seams.plan_only = plan_only;
    seams.approved = approved;
    if (check_files) {
        const LauncherState state = context.state();
        if (game) seams.ahead = look_ahead(context, *game);
        else if (state.installed && !state.game_dir.empty())
            seams.ahead = look_ahead(context, path_from_utf8(state.game_dir));
    }
    // The look reads through the job's file system: whichever way the job ends, it ends after the look has.
    struct AfterTheLook {
        std::shared_ptr<std::future<LookAhead>> ahead;
        ~AfterTheLook() {
            if (ahead && ahead->valid()) ahead->wait();
        }
    } after_the_look{seams.ahead};
    const auto manifest = context.fetch_manifest(!plan_only);
    if (!manifest) {
        // Nothing to play yet: the player needs to hear that the install waits for the site, and that the
        // launcher keeps asking it.
        const Failure& why = manifest.error();
        if (!context.state().installed) return failed(fmt::format("{} {}", why.text, INSTALL_WAITS_FOR_SITE), why.kind);
        if (!check_files) return failed(why);
        context.publish([](StatusData& data) { data.up_to_date = false; });
        return failed(fmt::format("{} The game can still be played with the files it has.", why.text), why.kind);
    }
    if (!plan_only) refresh_art(context, **manifest);

    std::optional<std::string> update_problem;
    // A plan changes nothing, the launcher itself included.
    if (const SelfUpdate* self = context.kept.find<SelfUpdate>(); context.chosen_realm && self && !plan_only) {
        const auto updated = update_launcher(context, **manifest, *self);
        if (updated && *updated == SelfUpdateResult::Updated) return {};  // the new build takes over
        if (!updated) update_problem = updated.error();
    }
    const auto with_problem = [&]() -> Outcome { return update_problem ? failed(*update_problem) : Outcome{}; };
    if (!check_files) return with_problem();
    const LauncherState state = context.state();
    if (!game && (state.game_dir.empty() || !state.installed)) return with_problem();
    const auto checked = check_and_update(context, **manifest, game ? *game : path_from_utf8(state.game_dir), seams);
    if (!checked) return failed(checked.error());
    if (update_problem) return {Tone::Plain, fmt::format("{} {}", *checked, *update_problem)};
    if (checked->empty()) return {};
    if (plan_only || context.status->update([](StatusData& data) { return data.waiting_update > 0; }))
        return {Tone::Plain, *checked};
    return {Tone::Success, *checked};
}

}  // namespace

Outcome failed(std::string text, FailureKind kind) { return {Tone::Failed, std::move(text), kind, {}}; }
Outcome failed(const Failure& failure) { return {Tone::Failed, failure.text, failure.kind, {}}; }


SiteClient& JobContext::client() {
    if (!connection) connection.emplace(make_site_client(site, timeouts, trust));
    connection->stop_when(stop);
    // The player's cap, read at each use: a change in the options menu holds from the next request.
    const std::optional<double> limit = download_limit ? download_limit : state().download_limit;
    connection->limit_receive(limit ? receive_limit_bytes(*limit) : 0);
    return *connection;
}

LauncherState JobContext::state() const {
    return status->update([](StatusData& data) { return data.state; });
}

void JobContext::change_state(const std::function<void(LauncherState&)>& change) {
    change_saved_state(*status, launcher_folder, files(), [&](LauncherState& state) {
        change(state);
        return true;
    });
    repaint_now();
}

void JobContext::progress(Phase phase, std::string title, std::string detail, std::optional<float> fraction) {
    Progress next{std::move(title), std::move(detail), fraction.value_or(0), fraction.has_value(), phase};
    // While an update counts its bytes, the gauge is the whole update's, not the file's.
    if (phase == Phase::Updating && meter.total() > 0) {
        next.bytes_done = std::min(meter.done(), meter.total());
        next.bytes_total = meter.total();
        next.bytes_per_second = meter.per_second();
        next.counted = std::chrono::steady_clock::now();
        next.fraction = static_cast<float>(static_cast<double>(next.bytes_done) / static_cast<double>(next.bytes_total));
        next.has_fraction = true;
    }
    // A new step shows at once; a count or gauge that moves within one, a few times a second: a download asks
    // for a frame with every piece of a body, and each costs the window as much as an idle second.
    const auto now = std::chrono::steady_clock::now();
    const bool changed = next.phase != drawn.phase || next.title != drawn.title || next.detail != drawn.detail;
    if (!changed && now - drawn.at < std::chrono::milliseconds(250)) {
        status->update([&](StatusData& data) { data.progress = std::move(next); });
        return;
    }
    drawn = {now, next.phase, next.title, next.detail};
    publish([&](StatusData& data) { data.progress = std::move(next); });
}

void ByteMeter::start(std::uint64_t total) {
    total_ = total;
    finished_ = current_ = 0;
    samples_.clear();
}

void ByteMeter::at(std::uint64_t in_file) {
    current_ = in_file;
    const auto now = std::chrono::steady_clock::now();
    samples_.emplace_back(now, done());
    // The rate over the last three seconds: it follows a line that slows or speeds up, without jumping each piece.
    while (samples_.size() > 2 && now - samples_.front().first > std::chrono::seconds(3)) samples_.pop_front();
}

void ByteMeter::file_done(std::uint64_t size) {
    finished_ += size;
    current_ = 0;
}

double ByteMeter::per_second() const {
    if (samples_.size() < 2) return 0;
    const auto& [first_time, first_bytes] = samples_.front();
    const auto& [last_time, last_bytes] = samples_.back();
    const double seconds = std::chrono::duration<double>(last_time - first_time).count();
    if (seconds < 0.2 || last_bytes < first_bytes) return 0;
    return static_cast<double>(last_bytes - first_bytes) / seconds;
}

Worker::Worker(JobContext context, std::shared_ptr<JobQueue> queue, JobHandler handler, Runner* on)
    : queue_(queue), current_(std::make_shared<Current>()) {
    if (!on) {
        own_ = std::make_unique<Runner>();
        on = own_.get();
    }
    context.runner = on;
    task_ = on->start([context = std::move(context), queue = std::move(queue), handler = std::move(handler),
                       current = current_](std::stop_token stop) mutable {
        run_worker(context, *queue, handler, *current, stop);
    });
}

Worker::~Worker() {
    if (queue_) queue_->close();
    join();
}

void Worker::cancel() {
    if (current_) current_->cancel();
}

void Worker::join() { task_.wait(); }

Worker start_worker(JobContext context, std::shared_ptr<JobQueue> queue, Runner* on) {
    return Worker(std::move(context), std::move(queue), run_job, on);
}

Outcome run_jobs_now(JobContext context, std::vector<Job> jobs, Runner* on) {
    auto queue = std::make_shared<JobQueue>();
    for (auto& job : jobs) queue->push(std::move(job));
    queue->close();
    const auto status = context.status;
    Worker worker = start_worker(std::move(context), queue, on);
    worker.join();
    return status->snapshot().outcome;
}

std::string job_name(const Job& job) {
    struct Names {
        std::string operator()(const FullCheck& check) const {
            return check.plan_only ? "check --plan" : check.every_file ? "check --full" : "check";
        }
        std::string operator()(const Refresh&) const { return "refresh"; }
        std::string operator()(const TakeRealmCopy& copy) const { return "take the realm's " + copy.path; }
        std::string operator()(const LookAtFolder&) const { return "look at a folder"; }
        std::string operator()(const Install&) const { return "install"; }
        std::string operator()(const GatherLogs&) const { return "gather logs"; }
        std::string operator()(const SendLogs&) const { return "send logs"; }
        std::string operator()(const Task& task) const { return task.title.empty() ? "task" : task.title; }
    };
    return std::visit(Names{}, job);
}

std::string stopped_text(const Job& job) {
    if (std::holds_alternative<Install>(job)) return "Stopped. INSTALL goes on from where this one stopped.";
    if (std::holds_alternative<FullCheck>(job) || std::holds_alternative<Refresh>(job) ||
        std::holds_alternative<TakeRealmCopy>(job))
        return "Stopped. The next check goes on from where this one stopped.";
    return "Stopped.";
}

namespace {

// The jobs that write the realm's records, and the game folder each one changes, if any.
std::optional<std::optional<std::filesystem::path>> folders_to_lock(JobContext& context, const Job& job) {
    using Folder = std::optional<std::filesystem::path>;
    const auto game_dir = [&]() -> Folder {
        const LauncherState state = context.state();
        if (state.game_dir.empty()) return std::nullopt;
        return path_from_utf8(state.game_dir);
    };
    if (const auto* check = std::get_if<FullCheck>(&job); check && check->game) return Folder(*check->game);
    if (std::holds_alternative<FullCheck>(job) || std::holds_alternative<TakeRealmCopy>(job)) return game_dir();
    if (std::holds_alternative<Refresh>(job)) return Folder();
    if (const auto* install = std::get_if<Install>(&job))
        return Folder(install->request.in_place ? install->request.source : install->request.target);
    return std::nullopt;
}

// The folder becomes the realm's installed game. What the realm recorded of another folder before the ledger
// existed goes into that folder's ledger first, never into this one's.
void record_game_folder(JobContext& context, const std::filesystem::path& game) {
    if (!same_folder(utf8_of(game), context.state().game_dir)) take_old_records(context);
    context.change_state([&](LauncherState& state) {
        state.game_dir = utf8_of(game);
        state.installed = true;
    });
}

}  // namespace

Outcome run_job(JobContext& context, const Job& job) {
    HeldLocks held;
    if (const auto folders = folders_to_lock(context, job)) {
        const auto* check = std::get_if<FullCheck>(&job);
        auto locked = lock_folders(context, *folders, !(check && check->plan_only));
        if (!locked) return failed(locked.error());
        held = std::move(*locked);
        // The job that held the folder (another launcher, the command line) may have changed this realm's state
        // file: start from what it left, when that reads, rather than write an older copy over it.
        if (held.waited)
            if (const LauncherState fresh = read_state(context.launcher_folder, context.files()); fresh != LauncherState{})
                context.publish([&](StatusData& data) { data.state = fresh; });
    }
    // One handler for each kind of job: a kind added to Job without one here does not compile.
    struct Handlers {
        JobContext& context;
        Outcome operator()(const FullCheck& job) const {
            // A plan of a folder looks at it without making it the install.
            if (job.game && job.plan_only) return full_check(context, true, job.every_file, true, false, job.game);
            if (job.game) record_game_folder(context, *job.game);
            return full_check(context, true, job.every_file, job.plan_only, job.approved);
        }
        Outcome operator()(const Refresh&) const { return full_check(context, false); }
        Outcome operator()(const TakeRealmCopy& job) const { return take_realm_copy(context, job); }
        Outcome operator()(const LookAtFolder& job) const { return look_at_folder(context, job.folder); }
        Outcome operator()(const Install& job) const { return run_install(context, job.request); }
        Outcome operator()(const GatherLogs&) const { return gather_logs(context); }
        Outcome operator()(const SendLogs& job) const { return send_logs(context, job.request); }
        Outcome operator()(const Task& job) const { return job.run ? job.run(context) : Outcome{}; }
    };
    return std::visit(Handlers{context}, job);
}

std::expected<std::shared_ptr<const Manifest>, Failure> JobContext::fetch_manifest(bool keep) {
    progress(Phase::Checking, "Asking the realm what is current");
    const std::optional<KnownList> known = known_list(*status);
    auto heard = get_manifest(client(), known ? &*known : nullptr, keep);
    if (heard) {
        auto manifest = std::make_shared<const Manifest>(std::move(heard->manifest));
        publish([&](StatusData& data) {
            data.manifest = manifest;
            data.site_answered = true;
        });
        // The same text as last time changes nothing, so the state file is not written again.
        const bool same = !keep || status->update([&](StatusData& data) {
            return data.state.last_manifest == heard->text && data.state.last_manifest_etag == heard->etag;
        });
        if (!same) {
            const SharedText text(std::move(heard->text));
            change_state([&](LauncherState& s) {
                s.last_manifest = text;
                s.last_manifest_etag = heard->etag;
            });
        }
        return manifest;
    }

    // Keep showing what the realm last said, when nothing newer has been shown yet.
    const bool has_manifest = status->update([](StatusData& data) {
        data.site_answered = false;
        return data.manifest != nullptr;
    });
    if (!has_manifest)
        if (auto older = last_heard_manifest(state()))
            publish([&](StatusData& data) {
                if (!data.manifest) data.manifest = older;
            });
    return std::unexpected(heard.error());
}

}  // namespace larkspire
