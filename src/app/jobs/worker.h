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
#include "app/jobs/take_realm_copy.h"

namespace larkspire {

struct FullCheck {};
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
using Job = std::variant<FullCheck, Refresh, TakeRealmCopy, LookAtFolder, Install, GatherLogs, SendLogs>;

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

using JobRunner = std::function<Outcome(JobContext&, const Job&)>;

// The worker thread; joining waits for the queue to be closed and emptied. Ending the worker closes its queue
// first, so a caller that leaves early (an exception on its way out) never waits for a queue nobody closes.
class Worker {
public:
    Worker(JobContext context, std::shared_ptr<JobQueue> queue, JobRunner runner);
    ~Worker();
    Worker(Worker&&) noexcept = default;
    Worker& operator=(Worker&&) noexcept = default;
    void join();

private:
    std::shared_ptr<JobQueue> queue_;
    std::jthread thread_;
};

// Starts the realm's worker on its queue, running the jobs as the launcher runs them.
Worker start_worker(JobContext context, std::shared_ptr<JobQueue> queue);

// Runs the jobs in order on a worker of their own and waits for them; the last one's outcome.
Outcome run_jobs_now(JobContext context, std::vector<Job> jobs);

// The jobs as the launcher runs them.
Outcome run_job(JobContext& context, const Job& job);

}  // namespace larkspire
