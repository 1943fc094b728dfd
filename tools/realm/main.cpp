// larkspire-realm: the realm admin's tool for publishing a launcher build.
#include <cstdio>
#include <exception>
#include <string_view>

#include "core/names.h"
#include "realm/stamp.h"

namespace {

constexpr const char* usage =
    "Usage: larkspire-realm COMMAND ...\n"
    "\n"
    "Commands:\n"
    "  stamp EXE SITE    write the realm's site address into a built launcher\n";

int command_stamp(const char* exe, const char* site) {
    const auto stamped = larkspire::realm::stamp_site(larkspire::path_from_utf8(exe), site);
    if (!stamped) {
        std::fprintf(stderr, "%s\n", stamped.error().c_str());
        return 1;
    }
    std::printf("%s now serves %s.\n", exe, site);
    return 0;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string_view command = argv[1];
    if (command == "stamp" && argc == 4) return command_stamp(argv[2], argv[3]);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usage, stdout);
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The realm tool stopped on an unexpected fault (%s).\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "The realm tool stopped on an unexpected fault.\n");
    }
    return 1;
}
