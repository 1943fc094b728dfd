// bench-download SITE SHA256 SIZE PART: one download_verified from a fresh .part, as the file check does it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "net/site_client.h"
#include "platform/disk_file_system.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("Usage: bench-download SITE SHA256 SIZE PART\n", stderr);
        return 2;
    }
    std::error_code ignored;
    std::filesystem::remove(argv[4], ignored);
    auto client = larkspire::make_site_client(argv[1]);
    const auto done = larkspire::download_verified(client, argv[2], std::strtoull(argv[3], nullptr, 10), argv[4], {},
                                                     larkspire::platform::disk_file_system());
    if (!done) {
        std::fprintf(stderr, "%s\n", done.error().c_str());
        return 1;
    }
    return 0;
}
