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
#include <variant>

#include "app/logs.h"
#include "app/self_update.h"
#include "app/status.h"
#include "net/site_client.h"

namespace larkspire {

struct FullCheck {};
struct Refresh {};
struct TakeRealmCopy {
    std::string path;  // relative to the game folder
};
struct LookAtFolder {
    std::filesystem::path folder;
};
// Where an install starts from and where the game goes; see the install job.
struct InstallRequest {
    std::filesystem::path source;
    std::filesystem::path target;  // the source itself in place
    std::uintptr_t window = 0;     // the owner of Windows Security's prompt
    bool in_place = false;
    bool from_previous = false;    // never together with in_place
    bool exclude = false;          // ask Windows Security to leave the game folder alone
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

using RepaintCallback = std::function<void()>;

struct WorkerContext {
    SiteClient client;
    std::filesystem::path launcher_folder;
    std::shared_ptr<SharedStatus> status;
    RepaintCallback repaint;
    bool chosen_realm = false;
    std::optional<SelfUpdate> self_update;  // only in the launcher itself
    LogPackage logs{};                      // the last gathered, kept for sending
    // How long a job waits for another job (another launcher, the command line) to let go of a folder it changes.
    std::chrono::milliseconds lock_wait = std::chrono::minutes(2);
};

struct WorkerSetup {
    std::string site;
    std::filesystem::path launcher_folder;
    std::shared_ptr<SharedStatus> status;
    RepaintCallback repaint;
    bool chosen_realm = false;
    std::shared_ptr<JobQueue> queue;
    SiteTimeouts timeouts{};
    std::optional<SelfUpdate> self_update;
};

using JobRunner = std::function<Outcome(WorkerContext&, const Job&)>;

// The worker thread; joining waits for the queue to be closed and emptied. Ending the worker closes its queue
// first, so a caller that leaves early (an exception on its way out) never waits for a queue nobody closes.
class Worker {
public:
    Worker(WorkerSetup setup, JobRunner runner);
    ~Worker();
    Worker(Worker&&) noexcept = default;
    Worker& operator=(Worker&&) noexcept = default;
    void join();

private:
    std::shared_ptr<JobQueue> queue_;
    std::jthread thread_;
};

Worker start_worker(WorkerSetup setup);

// The jobs as the launcher runs them.
Outcome run_job(WorkerContext& context, const Job& job);

void set_progress(WorkerContext& context, std::string title, std::string detail, float fraction, bool has_fraction);

// A copy of the realm's state, taken under the lock.
LauncherState copy_state(WorkerContext& context);

// Changes the state under the lock, then (outside it) repaints and saves the copy. A failed save is ignored:
// the state in memory stays authoritative for the rest of the run.
void change_state(WorkerContext& context, const std::function<void(LauncherState&)>& change);

// Asks the site what is current; on success the manifest and its text are kept, else the older one is shown.
std::expected<std::shared_ptr<const Manifest>, std::string> fetch_manifest(WorkerContext& context);

inline constexpr const char* INTERNAL_FAULT =
    "Something went wrong inside the launcher. Send logs and tell the realm's admins.";

}  // namespace larkspire
