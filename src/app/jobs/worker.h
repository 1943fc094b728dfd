// A realm's background worker: one thread that runs the realm's jobs one at a time, in the order queued.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/jobs/install_job.h"
#include "app/jobs/job_context.h"
#include "app/jobs/logs_job.h"
#include "app/jobs/runner.h"
#include "app/jobs/take_realm_copy.h"

namespace larkspire {

struct FullCheck {
    // Every listed file hashed, the cache's size-and-time shortcut not taken: finds what changed under a kept stamp.
    bool every_file = false;
    // Only says what the check would do, file by file, and changes nothing in the game folder.
    bool plan_only = false;
    // The player asked for this update (its button, the command line): it does not wait above their threshold.
    bool approved = false;
    // Records this folder as the realm's installed game first (the command line's --game); the records the realm
    // kept of its folder before go into that folder's own ledger.
    std::optional<std::filesystem::path> game = std::nullopt;
};
struct Refresh {};
struct LookAtFolder {
    std::filesystem::path folder;
};
struct Install {
    InstallRequest request;
};
struct GatherLogs {};
struct SendLogs {
    SendLogsRequest request;
};
// Work of a layer above the jobs (Play) that must not overlap the realm's jobs: it runs in their order, with the
// busy caption of its phase, and leaves the last job's closing line as it was unless it gives one of its own.
struct Task {
    Phase phase = Phase::Working;
    std::string title;
    std::function<Outcome(JobContext&)> run;
};
using Job = std::variant<FullCheck, Refresh, TakeRealmCopy, LookAtFolder, Install, GatherLogs, SendLogs, Task>;

// First in, first out, unbounded, for any number of senders. Closing it lets the worker finish what is queued.
class JobQueue {
public:
    bool push(Job job);
    std::optional<Job> pop();  // waits; nothing once closed and empty
    void close();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    bool closed_ = false;
};

using JobHandler = std::function<Outcome(JobContext&, const Job&)>;

// The realm's worker: a task on a runner that runs the queue's jobs one at a time. Joining waits for the queue to
// be closed and emptied. Ending the worker closes its queue first, so a caller that leaves early (an exception on
// its way out) never waits for a queue nobody closes. When its runner stops, the job running stops at its next
// safe point and the jobs still queued are let go.
class Worker {
public:
    // On the given runner, which must outlive the worker; without one, on a runner of the worker's own.
    Worker(JobContext context, std::shared_ptr<JobQueue> queue, JobHandler handler, Runner* on = nullptr);
    ~Worker();
    Worker(Worker&&) noexcept = default;
    Worker& operator=(Worker&&) noexcept = default;
    // The job running now stops at its next safe point, as after a kill; the queued ones still run.
    void cancel();
    void join();
    // True once the worker's task has ended: its queue was closed and emptied, or its runner stopped.
    bool ended() const { return task_.done(); }

    struct Current;

private:
    std::shared_ptr<JobQueue> queue_;
    std::unique_ptr<Runner> own_;
    std::shared_ptr<Current> current_;
    TaskHandle task_;
};

// Starts the realm's worker on its queue, running the jobs as the launcher runs them.
Worker start_worker(JobContext context, std::shared_ptr<JobQueue> queue, Runner* on = nullptr);

// Runs the jobs in order on a worker of their own and waits for them; the last one's outcome. Stopping the runner
// (Ctrl+C) stops them.
Outcome run_jobs_now(JobContext context, std::vector<Job> jobs, Runner* on = nullptr);

// The closing line of a job that was asked to stop.
std::string stopped_text(const Job& job);
// The job as the logs name it: "check", "install", ..., or a task's own title.
std::string job_name(const Job& job);

// The jobs as the launcher runs them.
Outcome run_job(JobContext& context, const Job& job);

}  // namespace larkspire
