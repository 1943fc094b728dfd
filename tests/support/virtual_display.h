// An X server of its own for one test (Xvfb, 1600x900 unless told), on a display number nobody else uses.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "support/process.h"

namespace larkspire::testing {

class VirtualDisplay {
public:
    // first: where the search for a free display number starts, so tests running side by side rarely meet.
    explicit VirtualDisplay(int first = 90, const std::string& size = "1600x900") {
        using namespace std::chrono_literals;
        for (int number = first + static_cast<int>(::getpid() % 50); number < first + 120 && pid_ < 0; ++number) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) continue;
            name_ = ":" + std::to_string(number);
            pid_ = spawn_quietly({"/usr/bin/Xvfb", name_, "-screen", "0", size + "x24", "-nolisten", "tcp"}, {});
            for (int i = 0; i < 100 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)); ++i)
                std::this_thread::sleep_for(50ms);
        }
    }
    // Asked to end, Xvfb removes its socket and lock; killed, it leaves them, and enough runs of the suite would
    // fill every display number with ones nobody uses.
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) kill_and_reap(pid_);
        std::error_code ec;
        const std::string number = name_.substr(1);
        std::filesystem::remove("/tmp/.X11-unix/X" + number, ec);
        std::filesystem::remove("/tmp/.X" + number + "-lock", ec);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& name() const { return name_; }
    bool ready() const { return pid_ > 0; }

private:
    std::string name_;
    pid_t pid_ = -1;
};

}  // namespace larkspire::testing
