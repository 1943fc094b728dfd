// A program that carries the launcher's self-update, for testing it for real: it asks the site in
// LARKSPIRE_SITE for the manifest and updates itself when the realm names another build.
#include <cstdio>
#include <memory>
#include <string_view>

#include "app/jobs/self_update.h"
#include "app/jobs/worker.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    using namespace larkspire;
    const char* site = std::getenv("LARKSPIRE_SITE");
    if (!site) return 2;
    auto status = std::make_shared<SharedStatus>();
    SelfUpdate self;
    self.executable = platform::running_executable();
    if (!self.executable) return 2;
    // Its state beside it, as the launcher's is beside the launcher: never in whatever folder it was started from.
    JobContext context{.system = platform::this_machine(),
                       .site = site,
                       .launcher_folder = self.executable->parent_path() / "probe-state",
                       .status = status,
                       .chosen_realm = true};
    const auto manifest = context.fetch_manifest();
    if (!manifest) {
        std::printf("%s\n", manifest.error().text.c_str());
        return 1;
    }
    for (int i = 1; i < argc; ++i) self.started_updated = self.started_updated || std::string_view(argv[i]) == "--updated";
    const auto result = update_launcher(context, **manifest, self);
    if (!result) {
        std::printf("%s\n", result.error().c_str());
        return 1;
    }
    std::printf("%s\n", *result == SelfUpdateResult::Updated ? "updated" : "nothing to do");
    return 0;
}
