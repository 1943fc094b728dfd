// Running a program with an administrator's rights after the system's consent prompt, and waiting for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace larkspire::platform {

struct ElevatedEnding {
    enum class Kind : std::uint8_t {
        Exited,       // code: the program's exit code
        Declined,     // the player said no at the prompt
        StartFailed,  // code: the system's error
        NoProcess,    // started, but the system gave nothing to wait for
        TimedOut,     // still running when the wait ended; left running
        Unknown,      // the wait or the exit code could not be had
    };
    Kind kind = Kind::Unknown;
    std::uint32_t code = 0;
};

class ElevatedStarter {
public:
    virtual ~ElevatedStarter() = default;

    // Whether this system has Windows Security to ask at all.
    virtual bool has_windows_security() const = 0;

    // Starts the program elevated (owner: the window the prompt belongs to), minimised and without focus, and
    // waits at most `limit` for it to end.
    virtual ElevatedEnding run(const std::filesystem::path& program, std::string_view parameters,
                               std::uintptr_t owner, std::chrono::milliseconds limit) = 0;
};

ElevatedStarter& system_elevated_starter();

}  // namespace larkspire::platform
