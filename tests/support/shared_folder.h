// Realms that play from one game folder, as a player has them: each with its own site, launcher folder (siblings
// under one profile, as every launcher keeps them) and status, running jobs as the launcher runs them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/files/launcher_files.h"
#include "app/jobs/worker.h"
#include "realm/fake_game.h"
#include "support/job_context.h"
#include "support/realm_site.h"
#include "support/temp_folder.h"

namespace larkspire::testing {

struct TestRealm {
    RealmSite site;
    std::filesystem::path launcher;

    // A context as a launcher starting now would have it: the state read from its file.
    JobContext context(platform::FileSystem* fs = nullptr) {
        auto status = std::make_shared<SharedStatus>();
        status->update([&](StatusData& data) { data.state = read_state(launcher, disk()); });
        JobContext made = job_context(site, launcher, status);
        if (fs) made.system.files = fs;
        made.lock_wait = std::chrono::milliseconds(0);
        return made;
    }
    Outcome run(const Job& job, platform::FileSystem* fs = nullptr) {
        JobContext made = context(fs);
        return run_job(made, job);
    }
    Outcome check() { return run(FullCheck{}); }
    Outcome install_in_place(const std::filesystem::path& folder) {
        return run(Install{{folder, folder, 0, true, false, false}});
    }
    Outcome install_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
        return run(Install{{from, to, 0, false, false, false}});
    }
    LauncherState state() const { return read_state(launcher, disk()); }
};

class SharedFolder {
public:
    SharedFolder() {
        live.launcher = profile / "live";
        test.launcher = profile / "test";
        std::filesystem::create_directories(live.launcher);
        std::filesystem::create_directories(test.launcher);
    }
    bool start() { return live.site.start() && test.site.start() && make_game(game()); }
    static bool make_game(const std::filesystem::path& folder) { return realm::make_fake_game(folder).has_value(); }

    std::filesystem::path game() const { return work / "Diablo II"; }

    TempFolder profile, work;
    TestRealm live, test;
};

}  // namespace larkspire::testing
