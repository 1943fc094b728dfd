#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/errors.h"
#include "platform/posix/wine.h"

extern char** environ;

namespace larkspire::platform {

namespace {

// Waits for the process until the deadline (nothing: as long as it takes); true once it has ended.
bool wait_for(pid_t pid, std::optional<std::chrono::steady_clock::time_point> deadline) {
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, deadline ? WNOHANG : 0);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
        if (deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Starts a program with the given environment, its output dropped; its process id, or nothing.
std::optional<pid_t> spawn_quietly(const char* program, std::vector<std::string> words, std::vector<char*>& envp) {
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::nullopt;
    return pid;
}

class ChildProcess : public RunningProcess {
public:
    // then: run when the process has ended, it gives a process to wait for after it (nothing: none).
    explicit ChildProcess(pid_t pid, std::function<std::optional<pid_t>()> then = {})
        : pid_(pid), then_(std::move(then)) {}
    ~ChildProcess() override {
        // Nobody waits for it any more: let a thread of its own reap it, so it leaves no zombie behind.
        if (!ended_) std::thread([pid = pid_] { ::waitpid(pid, nullptr, 0); }).detach();
    }

    bool wait(std::optional<std::chrono::milliseconds> limit) override {
        std::optional<std::chrono::steady_clock::time_point> deadline;
        if (limit) deadline = std::chrono::steady_clock::now() + *limit;
        while (!ended_) {
            if (!wait_for(pid_, deadline)) return false;
            const auto next = then_ ? then_() : std::nullopt;
            then_ = {};
            if (next) pid_ = *next;
            else ended_ = true;
        }
        return true;
    }

    std::intptr_t native_handle() const override { return pid_; }

private:
    pid_t pid_;
    std::function<std::optional<pid_t>()> then_;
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
        if (!through_wine) return std::make_unique<ChildProcess>(pid);
        // wine can return while the game still runs (a loader that starts it and leaves, wine handing the program
        // to a prefix already running): the game has ended once the prefix's wineserver has nothing left to run.
        return std::make_unique<ChildProcess>(pid, [variables = std::move(variables)]() mutable {
            std::vector<char*> environment;
            for (auto& variable : variables) environment.push_back(variable.data());
            environment.push_back(nullptr);
            return spawn_quietly("wineserver", {"wineserver", "-w"}, environment);
        });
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
