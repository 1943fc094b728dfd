#include "platform/message_box.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace larkspire::platform {

void show_error(std::string_view caption, std::string_view text) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(), static_cast<int>(text.size()),
                 text.data());
    std::string program = "zenity", error = "--error", title = "--title=" + std::string(caption),
                body = "--text=" + std::string(text), plain = "--no-markup";
    char* argv[] = {program.data(), error.data(), title.data(), body.data(), plain.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "zenity", nullptr, nullptr, argv, environ) == 0) ::waitpid(pid, nullptr, 0);
}

}  // namespace larkspire::platform
