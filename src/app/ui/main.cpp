// larkspire: the launcher's window.
#include <string_view>

#include "app/ui/window.h"

int main(int argc, char** argv) {
    bool updated = false;
    for (int i = 1; i < argc; ++i) updated = updated || std::string_view(argv[i]) == "--updated";
    try {
        return larkspire::ui::run_launcher(updated);
    } catch (...) {
        return 0;  // the last guard: a fault never ends the program with a crash report
    }
}
