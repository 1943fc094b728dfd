#include "platform/posix/wine.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

extern char** environ;

namespace larkspire::platform::posix {

bool program_on_path(const char* name) {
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

bool is_32_bit_windows_program(const std::filesystem::path& program) {
    unsigned char head[4096] = {};
    std::FILE* file = std::fopen(program.c_str(), "rb");
    if (!file) return false;
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got < 0x40 || head[0] != 'M' || head[1] != 'Z') return false;
    const std::size_t pe = head[0x3c] | head[0x3d] << 8 | head[0x3e] << 16 | static_cast<std::size_t>(head[0x3f]) << 24;
    if (pe > got - 6 || head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0) return false;
    return (head[pe + 4] | head[pe + 5] << 8) == 0x14c;
}

std::string wine_path(const std::filesystem::path& path) {
    std::string text = "Z:" + path.string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

std::optional<int> wait_for_exit(int pid, std::optional<std::chrono::steady_clock::time_point> deadline) {
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, deadline ? WNOHANG : 0);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return 0;
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return std::nullopt;
        if (deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<int> spawn_quietly(const char* program, std::vector<std::string> words, char* const* environment) {
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Wine's background processes keep a caller's output open; theirs go nowhere.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::nullopt;
    return pid;
}

std::optional<int> run_wine(const std::vector<std::string>& arguments, std::chrono::seconds limit) {
    std::vector<std::string> words{"wine"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const auto started = spawn_quietly("wine", std::move(words), environ);
    if (!started) return std::nullopt;
    const pid_t pid = *started;

    const auto status = wait_for_exit(pid, std::chrono::steady_clock::now() + limit);
    if (!status) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    return WIFEXITED(*status) ? std::optional(WEXITSTATUS(*status)) : std::nullopt;
}

}  // namespace larkspire::platform::posix
