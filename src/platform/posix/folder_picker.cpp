#include "platform/folder_picker.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace larkspire::platform {

namespace {

// Runs a dialog program and gives what it printed when it ended well; nothing when it is not there, was
// cancelled or failed.
std::optional<std::string> ask(std::vector<std::string> arguments) {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string printed;
    if (started == 0) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) printed.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    if (started != 0) return std::nullopt;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
    if (printed.empty()) return std::nullopt;
    return printed;
}

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    while (true) {
        const auto end = rest.find(':');
        const std::string folder(rest.substr(0, end));
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string_view::npos) return false;
        rest.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<std::filesystem::path> ask_for_folder(std::string_view title, const std::optional<std::filesystem::path>& start,
                                                    std::uintptr_t) {
    // zenity first, then kdialog; without either the pick counts as cancelled.
    if (on_path("zenity")) {
        std::vector<std::string> arguments{"zenity", "--file-selection", "--directory", "--title=" + std::string(title)};
        if (start) arguments.push_back("--filename=" + (*start / "").string());
        const auto picked = ask(std::move(arguments));
        return picked ? std::optional<std::filesystem::path>(*picked) : std::nullopt;
    }
    if (on_path("kdialog")) {
        const auto picked = ask({"kdialog", "--getexistingdirectory", start ? start->string() : std::string("."),
                                 "--title", std::string(title)});
        return picked ? std::optional<std::filesystem::path>(*picked) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace larkspire::platform
