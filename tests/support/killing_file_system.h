// A kill at a step boundary: a child process runs a job whose file system ends the process, as a kill would, just
// before its Nth change to the disk. Counting N up from 1 until the job finishes kills it at every boundary.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/file_system.h"

namespace larkspire::testing {

class KillingFileSystem : public platform::FileSystem {
public:
    explicit KillingFileSystem(int kill_at) : kill_at_(kill_at) {}

    // Also ends the process right after a move from a path that holds this text (none when empty).
    std::string kill_after_moving_from;

    std::expected<void, platform::SystemError> write_flushed(const std::filesystem::path& f, std::string_view b) override {
        step();
        return FileSystem::write_flushed(f, b);
    }
    std::expected<void, platform::SystemError> append(const std::filesystem::path& f, std::string_view b,
                                                      bool flush) override {
        step();
        return FileSystem::append(f, b, flush);
    }
    std::expected<void, platform::SystemError> replace(const std::filesystem::path& a,
                                                       const std::filesystem::path& b) override {
        step();
        auto moved = FileSystem::replace(a, b);
        if (!kill_after_moving_from.empty() && a.generic_string().find(kill_after_moving_from) != std::string::npos)
            ::_exit(KILLED);
        return moved;
    }
    std::expected<void, platform::SystemError> remove(const std::filesystem::path& f) override {
        step();
        return FileSystem::remove(f);
    }
    std::expected<void, platform::SystemError> copy(const std::filesystem::path& a, const std::filesystem::path& b,
                                                    const platform::CopyProgress& chunk) override {
        step();
        return FileSystem::copy(a, b, chunk);
    }
    std::expected<void, platform::SystemError> create_directories(const std::filesystem::path& f) override {
        step();
        return FileSystem::create_directories(f);
    }
    std::expected<platform::OutputFile, platform::SystemError> open_output(const std::filesystem::path& f,
                                                                           platform::OutputFile::Mode mode) override {
        step();
        return FileSystem::open_output(f, mode);
    }

    static constexpr int KILLED = 77;

private:
    void step() {
        if (++count_ == kill_at_) ::_exit(KILLED);
    }
    int kill_at_;
    int count_ = 0;
};

// Runs the work in a child killed just before its Nth change to the disk; true when it was killed, false when the
// work finished first.
inline bool killed_at(int n, const std::function<void(platform::FileSystem&)>& work,
                      const std::string& after_moving_from = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        KillingFileSystem fs(n);
        fs.kill_after_moving_from = after_moving_from;
        work(fs);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == KillingFileSystem::KILLED;
}

}  // namespace larkspire::testing
