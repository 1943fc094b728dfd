// Starting a program and waiting for it: the game (Play) and the launcher's own new build (self-update).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace larkspire::platform {

struct ProcessStart {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // not counting the program itself
    std::filesystem::path folder;        // the working folder; empty: the launcher's own
    std::vector<std::pair<std::string, std::string>> environment;  // set on top of the inherited one
};

// The system's error (code 0 when it gave none), and whether it came from the second, elevated attempt.
struct StartError : SystemError {
    bool elevated_retry = false;  // the program needed elevation, and starting it that way failed too
};

class RunningProcess {
public:
    virtual ~RunningProcess() = default;
    // True once the process has ended; waits at most `limit` (nothing: as long as it takes).
    virtual bool wait(std::optional<std::chrono::milliseconds> limit) = 0;
    // The process handle on Windows, the process id elsewhere.
    virtual std::intptr_t native_handle() const = 0;
    // Once it has ended: why the program never ran, where the system tells that only afterwards (Wine that could
    // not run it). ERROR_WRONG_MACHINE says a 32-bit program that Wine here cannot run.
    virtual std::optional<SystemError> start_failure() const { return std::nullopt; }
};

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    virtual std::expected<std::unique_ptr<RunningProcess>, StartError> start(const ProcessStart& request) = 0;
    // A path as the program, once started, sees it (UTF-8): as it is, unless the program runs through Wine.
    virtual std::string path_for(const std::filesystem::path& path, const std::filesystem::path& program) const;
    // Whether the program will run through Wine (starts_through_wine, below, for the system's starter).
    virtual bool runs_through_wine(const std::filesystem::path& program) const;
    // Why the program cannot run here, known before it is started (program_cannot_run, below).
    virtual std::optional<SystemError> cannot_run(const std::filesystem::path& program) const;
};

ProcessStarter& system_process_starter();

// Whether the program starts through Wine: never on Windows; elsewhere, a Windows program where Wine is installed.
bool starts_through_wine(const std::filesystem::path& program);

// What stops a program that is there from running, known before it starts: never on Windows. Elsewhere, for a
// Windows program: no Wine (ERROR_WINE_MISSING, its text the Debian packages to install), a WINEPREFIX Wine
// cannot use (ERROR_WINE_PREFIX, its text the prefix and what is wrong with it), or a 32-bit program and a Wine
// without its 32-bit part (ERROR_WRONG_MACHINE), since such a Wine runs nothing and still says it succeeded.
std::optional<SystemError> program_cannot_run(const std::filesystem::path& program);

// The path of the running executable, or nothing when the system cannot say.
std::optional<std::filesystem::path> running_executable();

}  // namespace larkspire::platform
