// Runs a program the way a player or admin would from a shell, and gives its exit code and output.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace larkspire::testing {

struct CommandResult {
    int exit_code = -1;
    std::string output;  // standard output and standard error together
};

// Wraps a text in single quotes for the shell.
inline std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline CommandResult run_command(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace larkspire::testing
