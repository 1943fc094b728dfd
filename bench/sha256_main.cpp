// bench-sha256 FILE: sha256_file, printed as openssl dgst prints it.
#include <cstdio>

#include "net/sha256.h"
#include "platform/disk_file_system.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: bench-sha256 FILE\n", stderr);
        return 2;
    }
    const auto hash = larkspire::sha256_file(larkspire::platform::disk_file_system(), argv[1]);
    if (!hash) {
        std::fprintf(stderr, "%s\n", hash.error().c_str());
        return 1;
    }
    std::printf("SHA2-256(%s)= %s\n", argv[1], hash->c_str());
    return 0;
}
