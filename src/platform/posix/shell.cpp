#include <spawn.h>
#include <sys/wait.h>

#include <expected>
#include <string>
#include <string_view>
#include <thread>

#include "platform/errors.h"

extern char** environ;

namespace larkspire::platform {

// The desktop's own opener, started directly (never through a shell, so nothing in the target is a command).
std::expected<void, SystemError> open_checked(std::string_view target) {
    std::string opener = "xdg-open", argument(target);
    char* argv[] = {opener.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (error != 0) return std::unexpected(system_error_from(error));
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return {};
}

}  // namespace larkspire::platform
