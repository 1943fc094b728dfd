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

extern char** environ;

namespace larkspire::platform {

namespace {

// Whether a program is on PATH, as posix_spawnp would find it.
bool on_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        const std::string candidate = std::string(folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

// Whether the file is a Windows program: its name ends in .exe (in any case) and it begins with "MZ".
bool is_windows_program(const std::filesystem::path& program) {
    const std::string extension = program.extension().string();
    if (extension.size() != 4 || extension[0] != '.' || (extension[1] | 0x20) != 'e' || (extension[2] | 0x20) != 'x' ||
        (extension[3] | 0x20) != 'e')
        return false;
    char head[2] = {};
    std::FILE* file = std::fopen(program.c_str(), "rb");
    if (!file) return false;
    const bool read = std::fread(head, 1, 2, file) == 2;
    std::fclose(file);
    return read && head[0] == 'M' && head[1] == 'Z';
}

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
    std::expected<std::unique_ptr<RunningProcess>, StartError> start(const ProcessStart& request) override {
        std::vector<std::string> words;
        const std::string program = request.program.string();
        // A missing program is Windows' "file not found", not wine's failure later on.
        std::error_code ec;
        if (!std::filesystem::exists(request.program, ec)) {
            const SystemError described = system_error_from(ENOENT);
            return std::unexpected(StartError{described, false});
        }
        // A Windows program runs through Wine when Wine is here; anything else is started as it is.
        const bool through_wine = is_windows_program(request.program) && on_path("wine");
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

std::optional<std::filesystem::path> running_executable() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe;
}

}  // namespace larkspire::platform
