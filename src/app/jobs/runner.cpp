#include "app/jobs/runner.h"

#include <algorithm>

namespace larkspire {

struct TaskHandle::State {
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

void TaskHandle::request_stop() const {
    if (state_) state_->stop.request_stop();
}

bool TaskHandle::done() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->done;
}

void TaskHandle::wait() const {
    if (!state_) return;
    std::unique_lock lock(state_->mutex);
    state_->ended.wait(lock, [this] { return state_->done; });
}

Runner::~Runner() {
    stop();
    join();
}

TaskHandle Runner::start(std::move_only_function<void(std::stop_token)> task) {
    auto state = std::make_shared<TaskHandle::State>();
    std::lock_guard lock(mutex_);
    // Let go of the tasks that have returned (their threads end at once).
    std::erase_if(tasks_, [](const Entry& entry) {
        std::lock_guard done_lock(entry.state->mutex);
        return entry.state->done;
    });
    if (stopping_) state->stop.request_stop();
    std::jthread thread([state, task = std::move(task)]() mutable {
        try {
            task(state->stop.get_token());
        } catch (...) {
            // The last guard: a task's fault never ends the launcher.
        }
        // What the task holds (a job's connection, its context) goes before anyone waiting is told it ended: a
        // program that ends after the wait must not find it still being torn down.
        task = nullptr;
        {
            std::lock_guard done_lock(state->mutex);
            state->done = true;
        }
        state->ended.notify_all();
    });
    tasks_.push_back({state, std::move(thread)});
    return TaskHandle(state);
}

void Runner::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& entry : tasks_) entry.state->stop.request_stop();
}

bool Runner::stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void Runner::join() {
    std::vector<Entry> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (auto& entry : tasks)
        if (entry.thread.joinable()) entry.thread.join();
}

}  // namespace larkspire
