// larkspire-cli: the launcher's work without its window, for players, admins and tests.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/startup.h"
#include "core/manifest.h"
#include "core/names.h"
#include "guarded_main.h"
#include "net/site_client.h"

namespace {

constexpr const char* usage =
    "Usage: larkspire-cli COMMAND\n"
    "\n"
    "Commands:\n"
    "  site        the realm's site address and the launcher's folder for it\n"
    "  manifest    ask the realm's site what is current, and check its file list\n";

int print_failure(const larkspire::StartupFailure& failure) {
    std::fprintf(stderr, "%s\n%s\n", failure.title.c_str(), failure.line.c_str());
    return 1;
}

int command_site() {
    const auto site = larkspire::resolve_site();
    if (!site) return print_failure(larkspire::no_site_failure());
    const auto folder = larkspire::launcher_folder(*site);
    if (!folder) return print_failure(larkspire::no_folder_failure());
    std::printf("%s\n%s\n", site->c_str(), larkspire::utf8_of(*folder).c_str());
    return 0;
}

int command_manifest() {
    const auto site = larkspire::resolve_site();
    if (!site) return print_failure(larkspire::no_site_failure());
    auto client = larkspire::make_site_client(*site);
    const auto text = larkspire::get_manifest_text(client);
    if (!text) {
        std::fprintf(stderr, "%s\n", text.error().c_str());
        return 1;
    }
    const auto manifest = larkspire::parse_manifest(*text);
    if (!manifest) {
        std::fprintf(stderr, "%s\n", manifest.error().c_str());
        return 1;
    }
    std::printf("%s: file set %s, %s\n", manifest->realm.c_str(), manifest->revision.c_str(),
                larkspire::file_count(manifest->files.size()).c_str());
    return 0;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string_view command = argv[1];
    if (command == "site" && argc == 2) return command_site();
    if (command == "manifest" && argc == 2) return command_manifest();
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usage, stdout);
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    return larkspire::guarded_main("The launcher", [&] { return run(argc, argv); });
}
