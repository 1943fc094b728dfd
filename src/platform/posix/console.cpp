#include "platform/console.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

namespace larkspire::platform {

// Arguments and terminals here are bytes; a UTF-8 locale shows UTF-8 as it is.
std::vector<std::string> utf8_arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void use_utf8_console() {}

namespace {

int interrupt_pipe[2] = {-1, -1};

// Only what a signal handler may do: one write, and the next Ctrl+C ends the program.
void on_sigint(int) {
    const char byte = 1;
    (void)!::write(interrupt_pipe[1], &byte, 1);
    ::signal(SIGINT, SIG_DFL);
}

}  // namespace

void on_interrupt(std::function<void()> action) {
    if (::pipe(interrupt_pipe) != 0) return;  // Ctrl+C then ends the program as usual
    std::thread([action = std::move(action)] {
        char byte = 0;
        while (::read(interrupt_pipe[0], &byte, 1) < 0) {
        }
        try {
            action();
        } catch (...) {
            // Stopping failed; the next Ctrl+C still ends the program.
        }
    }).detach();
    struct sigaction handler {};
    handler.sa_handler = on_sigint;
    sigemptyset(&handler.sa_mask);
    ::sigaction(SIGINT, &handler, nullptr);
}

}  // namespace larkspire::platform
