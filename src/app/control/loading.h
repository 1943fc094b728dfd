// A page's model read on a task of the runner, never on the thread that draws: the frame takes it once it is
// there, and draws the page's waiting line until then. Dropping it lets a read still under way go to nobody.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "app/jobs/runner.h"

namespace larkspire {

template <typename Model>
class Loading {
public:
    // Reads on a task of its own; `wake` is called (from that task) once the model is there.
    void start(Runner& runner, std::function<Model()> read, std::function<void()> wake) {
        slot_ = std::make_shared<Slot>();
        runner.start([slot = slot_, read = std::move(read), wake = std::move(wake)](std::stop_token) {
            Model model = read();
            {
                std::lock_guard lock(slot->mutex);
                slot->model = std::move(model);
            }
            if (wake) wake();
        });
    }
    bool started() const { return slot_ != nullptr; }
    // The model, once, when it is there; nothing before.
    std::optional<Model> take() {
        if (!slot_) return std::nullopt;
        std::optional<Model> taken;
        {
            std::lock_guard lock(slot_->mutex);
            taken = std::exchange(slot_->model, std::nullopt);
        }
        if (taken) slot_.reset();
        return taken;
    }
    void reset() { slot_.reset(); }

private:
    struct Slot {
        std::mutex mutex;
        std::optional<Model> model;
    };
    std::shared_ptr<Slot> slot_;
};

}  // namespace larkspire
