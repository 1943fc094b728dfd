#include "platform/console.h"

#include "platform/win32/wide.h"

#include <shellapi.h>

namespace larkspire::platform {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide_arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide_arguments) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(narrow(wide_arguments[i], wcslen(wide_arguments[i])));
    LocalFree(wide_arguments);
    return arguments;
}

namespace {

// The console's code pages belong to the whole window the program was started in: given back at exit.
struct Utf8Console {
    UINT output = GetConsoleOutputCP();
    UINT input = GetConsoleCP();
    Utf8Console() {
        SetConsoleOutputCP(CP_UTF8);
        SetConsoleCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (output != 0) SetConsoleOutputCP(output);
        if (input != 0) SetConsoleCP(input);
    }
};

}  // namespace

void use_utf8_console() { static Utf8Console console; }

namespace {

std::function<void()>& interrupt_action() {
    static std::function<void()> action;
    return action;
}
LONG interrupted = 0;

// Windows runs this on a thread of its own. The first Ctrl+C is the program's to handle; a second gets the
// default, which ends it. A closing console window ends the program when this returns, so it waits a little for
// the work to stop.
BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (InterlockedExchange(&interrupted, 1) != 0) return FALSE;
    try {
        interrupt_action()();
    } catch (...) {
    }
    if (event == CTRL_CLOSE_EVENT) Sleep(3000);
    return TRUE;
}

}  // namespace

void on_interrupt(std::function<void()> action) {
    interrupt_action() = std::move(action);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace larkspire::platform
