// A kill at a step boundary: a child process runs a job whose file system ends the process, as a kill would, just
// before its Nth change to the disk (a mark, a cut and an empty folder's removal included). Counting N up from 1
// until the job finishes kills it at every boundary. It wraps any file system: the disk, or one in memory.
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <string>

#include "platform/file_system.h"
#include "support/wrapping_file_system.h"

namespace larkspire::testing {

// What a kill in memory throws: the job's thread stops there, and the file system refuses every call from then on,
// so nothing its unwinding tries reaches the files.
struct KilledHere {};

class KillingFileSystem : public WrappingFileSystem {
public:
    // Exit: the process ends (a child of fork). Freeze: the call throws KilledHere and every later call fails, which
    // leaves a file system in memory as the kill left it, for the next job of the same test.
    enum class Kill { Exit, Freeze };
    KillingFileSystem(platform::FileSystem& inner, int kill_at, Kill how = Kill::Exit)
        : WrappingFileSystem(inner), kill_at_(kill_at), how_(how) {}
    bool killed() const { return killed_; }

    // Also ends the process right after a move from a path that holds this text (none when empty).
    std::string kill_after_moving_from;

    static constexpr int KILLED = 77;

protected:
    std::optional<platform::SystemError> before(Call call, const std::filesystem::path&,
                                                const std::filesystem::path&) override {
        if (killed_) return platform::SystemError{platform::ERROR_DENIED, "the process was killed"};
        if (changes(call) && ++count_ == kill_at_) kill();
        return std::nullopt;
    }
    void after(Call call, const std::filesystem::path& from, const std::filesystem::path&) override {
        if (call == Call::Replace && !kill_after_moving_from.empty() &&
            from.generic_string().find(kill_after_moving_from) != std::string::npos)
            kill();
    }

private:
    void kill() {
#ifndef _WIN32
        if (how_ == Kill::Exit) ::_exit(KILLED);
#endif
        killed_ = true;
        throw KilledHere{};
    }
    int kill_at_;
    Kill how_;
    int count_ = 0;
    bool killed_ = false;
};

// Runs the work on a file system (in memory, as a rule) that is killed just before its Nth change; true when it was
// killed, false when the work finished first. The file system then holds what the kill left.
inline bool killed_in_place_at(int n, platform::FileSystem& inner, const std::function<void(platform::FileSystem&)>& work) {
    KillingFileSystem fs(inner, n, KillingFileSystem::Kill::Freeze);
    try {
        work(fs);
    } catch (const KilledHere&) {
    }
    return fs.killed();
}

#ifndef _WIN32
// Runs the work in a child killed just before its Nth change to the inner file system; true when it was killed,
// false when the work finished first. A file system in memory is the child's own copy, gone with it: `work` looks
// at what it left before the child ends, or the test runs on the disk.
inline bool killed_at(int n, platform::FileSystem& inner, const std::function<void(platform::FileSystem&)>& work,
                      const std::string& after_moving_from = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        KillingFileSystem fs(inner, n);
        fs.kill_after_moving_from = after_moving_from;
        work(fs);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == KillingFileSystem::KILLED;
}
#endif

}  // namespace larkspire::testing
