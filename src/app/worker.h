// A realm's background worker: one thread that runs the realm's jobs one at a time, in the order queued.
#pragma once

#include <condition_variable>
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

#include "app/status.h"
#include "net/site_client.h"

namespace larkspire {

struct FullCheck {};
struct Refresh {};
struct TakeRealmCopy {
    std::string path;  // relative to the game folder
};
using Job = std::variant<FullCheck, Refresh, TakeRealmCopy>;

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
};

struct WorkerSetup {
    std::string site;
    std::filesystem::path launcher_folder;
    std::shared_ptr<SharedStatus> status;
    RepaintCallback repaint;
    bool chosen_realm = false;
    std::shared_ptr<JobQueue> queue;
    SiteTimeouts timeouts{};
};

using JobRunner = std::function<Outcome(WorkerContext&, const Job&)>;

// The worker thread; joining waits for the queue to be closed and emptied.
class Worker {
public:
    Worker(WorkerSetup setup, JobRunner runner);
    ~Worker();
    Worker(Worker&&) noexcept = default;
    Worker& operator=(Worker&&) noexcept = default;
    void join();

private:
    std::jthread thread_;
};

Worker start_worker(WorkerSetup setup);

// The jobs as the launcher runs them.
Outcome run_job(WorkerContext& context, const Job& job);

void set_progress(WorkerContext& context, std::string title, std::string detail, float fraction, bool has_fraction);

// Asks the site what is current; on success the manifest and its text are kept, else the older one is shown.
std::expected<std::shared_ptr<const Manifest>, std::string> fetch_manifest(WorkerContext& context);

inline constexpr const char* INTERNAL_FAULT =
    "Something went wrong inside the launcher. Send logs and tell the realm's admins.";

}  // namespace larkspire
