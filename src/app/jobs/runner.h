// The one way background work runs: each task on a thread of its own with a stop token, which it asks in its
// loops. Stopping the runner asks every task (and any started after) to stop; ending it waits for them all.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace larkspire {

// What is known of one task from outside it: ask it to stop, see whether it has returned, wait for that.
class TaskHandle {
public:
    struct State;
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void request_stop() const;
    bool done() const;  // true for a handle of no task
    void wait() const;

private:
    std::shared_ptr<State> state_;
};

class Runner {
public:
    Runner() = default;
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs the task on a thread of its own. A fault escaping it ends only that task. Finished tasks are let go
    // here, so a runner that starts a task a minute holds only the ones still running.
    TaskHandle start(std::move_only_function<void(std::stop_token)> task);
    // Asks every task to stop; a task started later is asked as it starts.
    void stop();
    bool stopping() const;
    // Waits until every task has returned.
    void join();

private:
    struct Entry {
        std::shared_ptr<TaskHandle::State> state;
        std::jthread thread;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> tasks_;
    bool stopping_ = false;
};

}  // namespace larkspire
