#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <thread>

#include "platform/errors.h"
#include "platform/posix/wine.h"

extern char** environ;

namespace larkspire::platform {

namespace {

class ChildProcess : public RunningProcess {
public:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ~ChildProcess() override {
        // Nobody waits for it any more: let a thread of its own reap it, so it leaves no zombie behind.
        if (!ended_) std::thread([pid = pid_] { ::waitpid(pid, nullptr, 0); }).detach();
    }

    bool wait(std::optional<std::chrono::milliseconds> limit) override {
        if (ended_) return true;
        if (!limit) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            ended_ = true;
            return true;
        }
        const auto deadline = std::chrono::steady_clock::now() + *limit;
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_ || (done < 0 && errno != EINTR)) {
                ended_ = true;
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::intptr_t native_handle() const override { return pid_; }

private:
    pid_t pid_;
    bool ended_ = false;
};

class SpawnStarter : public ProcessStarter {
public:
    std::string path_for(const std::filesystem::path& path, const std::filesystem::path& program) const override {
        return starts_through_wine(program) ? posix::wine_path(path) : ProcessStarter::path_for(path, program);
    }

    std::expected<std::unique_ptr<RunningProcess>, StartError> start(const ProcessStart& request) override {
        std::vector<std::string> words;
        const std::string program = request.program.string();
        // A missing program is Windows' "file not found", not wine's failure later on.
        std::error_code ec;
        if (!std::filesystem::exists(request.program, ec)) {
            const SystemError described = system_error_from(ENOENT);
            return std::unexpected(StartError{described, false});
        }
        // A Windows program runs through Wine when Wine is here; without it, what would run it is missing.
        // Anything else is started as it is.
        const bool through_wine = starts_through_wine(request.program);
        if (!through_wine && posix::is_windows_program(request.program))
            return std::unexpected(StartError{system_error_from(ENOENT), false});
        if (through_wine) words.emplace_back("wine");
        words.push_back(program);
        words.insert(words.end(), request.arguments.begin(), request.arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);

        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view line = *entry;
            bool replaced = false;
            for (const auto& [name, value] : request.environment) replaced = replaced || line.starts_with(name + "=");
            if (!replaced) variables.emplace_back(line);
        }
        for (const auto& [name, value] : request.environment) variables.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!request.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
        pid_t pid = 0;
        const int error = through_wine ? ::posix_spawnp(&pid, "wine", &actions, nullptr, argv.data(), envp.data())
                                       : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            const SystemError described = system_error_from(error);
            return std::unexpected(StartError{described, false});
        }
        return std::make_unique<ChildProcess>(pid);
    }
};

}  // namespace

ProcessStarter& system_process_starter() {
    static SpawnStarter starter;
    return starter;
}

bool starts_through_wine(const std::filesystem::path& program) {
    return posix::is_windows_program(program) && posix::program_on_path("wine");
}


std::optional<std::filesystem::path> running_executable() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe;
}

}  // namespace larkspire::platform
