#include <spawn.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/text.h"
#include "platform/errors.h"

extern char** environ;

namespace larkspire::platform {

// The desktop's own opener, started directly (never through a shell, so nothing in the target is a command).
std::optional<std::string> open_checked(std::string_view target) {
    std::string opener = "xdg-open", argument(target);
    char* argv[] = {opener.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (error != 0)
        return fill("Windows could not open {} (code {}).", target, std::to_string(system_error_from(error).code));
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return std::nullopt;
}

}  // namespace larkspire::platform
