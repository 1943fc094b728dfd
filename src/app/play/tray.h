// While the game runs: the launcher waits in the notification area, asks the site now and then whether the
// realm's files changed, and comes back (queuing the check) when the game ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "app/jobs/runner.h"
#include "app/jobs/status.h"
#include "net/site_client.h"
#include "platform/process.h"
#include "platform/tray.h"

namespace larkspire {

struct TrayWatch {
    std::shared_ptr<SharedStatus> status;  // the realm's: the watcher's polls are published there
    std::string realm_name;
    std::string start_fingerprint;  // the file set the game folder was checked against when Play ran
    std::string site;
    std::uintptr_t window = 0;
    std::unique_ptr<platform::RunningProcess> process;
    std::function<void()> game_closed;
    // Instead, when the program never ran (Wine could not run it): the system's word for why.
    std::function<void(const platform::SystemError&)> game_failed;
    std::chrono::milliseconds interval{std::chrono::seconds(300)};
    SiteTimeouts timeouts{};
    ManifestTrust trust{};
    // Asked when the launcher closes while the game runs: the watcher then leaves at once, without the
    // game-closed action.
    std::stop_token stop;
    // Where its questions to the site run; null: a runner of the watcher's own.
    Runner* runner = nullptr;
};

// Runs on the caller's thread until the game ends, then runs the game-closed action. A question to the site
// still out then is stopped and waited for before it returns.
void watch_game(TrayWatch watch, platform::TrayIcon& tray);

// "{}: the game is running", or "{}: an update is waiting for the game to close", cut to 120 characters.
std::string tray_tooltip(std::string_view realm_name, bool update_waiting);

}  // namespace larkspire
