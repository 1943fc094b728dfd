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

}  // namespace larkspire::platform
