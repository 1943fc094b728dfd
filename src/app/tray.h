// While the game runs: the launcher waits in the notification area, asks the site now and then whether the
// realm's files changed, and comes back (queuing the check) when the game ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/site_client.h"
#include "platform/process.h"
#include "platform/tray.h"

namespace larkspire {

struct TrayWatch {
    std::string realm_name;
    std::string start_fingerprint;  // the file set the game folder was checked against when Play ran
    std::string site;
    std::uintptr_t window = 0;
    std::unique_ptr<platform::RunningProcess> process;
    std::function<void()> game_closed;
    std::chrono::milliseconds interval{std::chrono::seconds(300)};
    SiteTimeouts timeouts{};
};

// Runs on the caller's thread until the game ends, then runs the game-closed action.
void watch_game(TrayWatch watch, platform::TrayIcon& tray);

// "{}: the game is running", or "{}: an update is waiting for the game to close", cut to 120 characters.
std::string tray_tooltip(std::string_view realm_name, bool update_waiting);

}  // namespace larkspire
