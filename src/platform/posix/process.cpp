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
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/errors.h"
#include "platform/posix/wine.h"

extern char** environ;

namespace larkspire::platform {

namespace {

// A game run through wine: wine's own output is kept in a file for its first moments, to tell a program it could
// not run from a game that ended; and wine can return while the game still runs (a loader that starts it and
// leaves, a prefix already running), so the game has ended once the prefix's wineserver has nothing left to run.
struct WineRun {
    std::vector<std::string> environment;
    std::filesystem::path output;
    bool is_32_bit = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    ~WineRun() {
        std::error_code ec;
        std::filesystem::remove(output, ec);
    }

    // Why wine could not run the program, from an early failing exit and what wine said.
    std::optional<SystemError> failure(int status) const {
        const bool early = std::chrono::steady_clock::now() - started < std::chrono::seconds(30);
        if (!early || !WIFEXITED(status) || WEXITSTATUS(status) == 0) return std::nullopt;
        std::string said;
        if (std::FILE* file = std::fopen(output.c_str(), "rb")) {
            said.resize(64 << 10);
            said.resize(std::fread(said.data(), 1, said.size(), file));
            std::fclose(file);
        }
        const bool not_started =
            said.find("could not be started") != std::string::npos || said.find("Bad EXE format") != std::string::npos;
        if (said.find("wine32 is missing") != std::string::npos || (is_32_bit && not_started))
            return SystemError{ERROR_WRONG_MACHINE, "Wine here cannot run 32-bit programs."};
        // Wine's own complaints (a prefix it cannot use, a program it cannot load) begin with "wine: ".
        for (std::size_t at = 0; at < said.size();) {
            const std::size_t end = std::min(said.find('\n', at), said.size());
            const std::string_view line(said.data() + at, end - at);
            if (line.starts_with("wine: ")) return SystemError{0, std::string(line.substr(6))};
            at = end + 1;
        }
        if (not_started) return SystemError{ERROR_NOT_A_PROGRAM, "Wine could not start it."};
        return std::nullopt;
    }
};

class ChildProcess : public RunningProcess {
public:
    explicit ChildProcess(pid_t pid, std::unique_ptr<WineRun> wine = {}) : pid_(pid), wine_(std::move(wine)) {}
    ~ChildProcess() override {
        // Nobody waits for it any more: let a thread of its own reap it, so it leaves no zombie behind.
        if (!ended_) std::thread([pid = pid_] { ::waitpid(pid, nullptr, 0); }).detach();
    }

    bool wait(std::optional<std::chrono::milliseconds> limit) override {
        std::optional<std::chrono::steady_clock::time_point> deadline;
        if (limit) deadline = std::chrono::steady_clock::now() + *limit;
        while (!ended_) {
            const auto status = posix::wait_for_exit(pid_, deadline);
            if (!status) return false;
            ended_ = true;
            if (!wine_ || waiting_for_prefix_) continue;
            failure_ = wine_->failure(*status);
            if (failure_) continue;
            std::vector<char*> environment;
            for (auto& variable : wine_->environment) environment.push_back(variable.data());
            environment.push_back(nullptr);
            if (const auto server = posix::spawn_quietly("wineserver", {"wineserver", "-w"}, environment.data())) {
                pid_ = *server;
                waiting_for_prefix_ = true;
                ended_ = false;
            }
        }
        return true;
    }

    std::intptr_t native_handle() const override { return pid_; }
    std::optional<SystemError> start_failure() const override { return failure_; }

private:
    pid_t pid_;
    std::unique_ptr<WineRun> wine_;
    bool waiting_for_prefix_ = false;
    bool ended_ = false;
    std::optional<SystemError> failure_;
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
        // A Windows program runs through Wine, when Wine is here and can run it; anything else is started as it is.
        if (auto refused = program_cannot_run(request.program)) return std::unexpected(StartError{std::move(*refused), false});
        const bool through_wine = starts_through_wine(request.program);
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
        std::unique_ptr<WineRun> wine;
        if (through_wine) {
            wine = std::make_unique<WineRun>();
            wine->is_32_bit = posix::is_32_bit_windows_program(request.program);
            static std::atomic<unsigned> count{0};
            wine->output = std::filesystem::temp_directory_path(ec) /
                           ("larkspire-wine-" + std::to_string(::getpid()) + "-" + std::to_string(count++) + ".txt");
            posix_spawn_file_actions_addopen(&actions, 1, wine->output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        pid_t pid = 0;
        const int error = through_wine ? ::posix_spawnp(&pid, "wine", &actions, nullptr, argv.data(), envp.data())
                                       : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            const SystemError described = system_error_from(error);
            return std::unexpected(StartError{described, false});
        }
        if (!through_wine) return std::make_unique<ChildProcess>(pid);
        wine->environment = std::move(variables);
        return std::make_unique<ChildProcess>(pid, std::move(wine));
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

std::optional<SystemError> program_cannot_run(const std::filesystem::path& program) {
    if (!posix::is_windows_program(program)) return std::nullopt;
    const bool is_32_bit = posix::is_32_bit_windows_program(program);
    if (!posix::program_on_path("wine")) return SystemError{ERROR_WINE_MISSING, is_32_bit ? "wine wine32:i386" : "wine"};
    if (auto problem = posix::wine_prefix_problem()) return SystemError{ERROR_WINE_PREFIX, std::move(*problem)};
    if (is_32_bit && posix::wine_runs_32_bit() == false)
        return SystemError{ERROR_WRONG_MACHINE, "Wine here cannot run 32-bit programs."};
    return std::nullopt;
}


std::optional<std::filesystem::path> running_executable() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe;
}

}  // namespace larkspire::platform
