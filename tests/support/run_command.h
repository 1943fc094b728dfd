// Runs a program the way a player or admin would from a shell, and gives its exit code and output.
#pragma once

#include <stdio.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <string>

namespace larkspire::testing {

struct CommandResult {
    int exit_code = -1;
    std::string output;  // standard output and standard error together
};

#ifdef _WIN32

// A command line as Windows programs split it (CommandLineToArgvW's rules), run with CreateProcessW: there is
// no shell, so no redirection, pipes or variables in it.
inline CommandResult run_command(const std::string& command) {
    CommandResult result;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return result;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    std::wstring line(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, line.data(), static_cast<int>(line.size()));
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(write_end);
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) result.output.append(buffer, got);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) result.exit_code = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(read_end);
    return result;
}

#else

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

// Starts the command in the background with its output in `out`, waits until the shell lines `ready` end, sends
// it what Ctrl+C sends and waits for it: its output, then "exit CODE after MS ms" counted from the signal.
inline CommandResult run_interrupted(const std::string& command, const std::string& ready, const std::string& out) {
    return run_command("out=" + shell_quote(out) + "; " + command + " >\"$out\" 2>&1 & pid=$!; " + ready +
                       "; start=$(date +%s%N); kill -INT $pid; wait $pid; code=$?; end=$(date +%s%N); cat \"$out\"; "
                       "echo \"exit $code after $(( (end - start) / 1000000 )) ms\"");
}

#endif

}  // namespace larkspire::testing
