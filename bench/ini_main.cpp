// bench-ini FILE ROUNDS: parse and serialise the file's text ROUNDS times, as the launcher does with d2gl.ini.
#include <cstdio>
#include <cstdlib>

#include "platform/disk_file_system.h"
#include "core/ini.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Usage: bench-ini FILE ROUNDS\n", stderr);
        return 2;
    }
    const auto bytes = larkspire::platform::read_if_there(larkspire::platform::disk_file_system(), argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "%s could not be read.\n", argv[1]);
        return 1;
    }
    const int rounds = std::atoi(argv[2]);
    std::size_t total = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto decoded = larkspire::ini::decode(*bytes);
        total += larkspire::ini::encode(larkspire::ini::serialize(larkspire::ini::parse(decoded.text)), decoded.encoding).size();
    }
    return total == bytes->size() * static_cast<std::size_t>(rounds) ? 0 : 1;
}
