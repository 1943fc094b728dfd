// bench-redact FILE ROUNDS: blank FILE's text ROUNDS times with a player's usual names, as the log package does.
#include <cstdio>
#include <cstdlib>

#include "platform/disk_file_system.h"
#include "core/redact.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Usage: bench-redact FILE ROUNDS\n", stderr);
        return 2;
    }
    const auto bytes = larkspire::platform::read_if_there(larkspire::platform::disk_file_system(), argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "%s could not be read.\n", argv[1]);
        return 1;
    }
    const larkspire::RedactionNames names{{"DESKTOP-7QK2M1", "WORKGROUP", "desktop-7qk2m1.home.example"},
                                          {"ann", "Ann"}};
    std::size_t total = 0;
    for (int i = 0; i < std::atoi(argv[2]); ++i) total += larkspire::redact(*bytes, names).size();
    return total > 0 ? 0 : 1;
}
