// The Play button: the registry values the game reads to reach the realm, the command that starts the game,
// and the watcher that waits for it. Runs on the realm's worker (the registry's work under Wine takes seconds)
// and never waits for the game.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/game_setup.h"
#include "app/jobs/status.h"
#include "app/jobs/worker.h"
#include "app/play/tray.h"
#include "core/build_slots.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/tray.h"

namespace larkspire {

// What Play reads and changes on the window.
struct PlayWindow {
    std::optional<Notice> notice;
    std::optional<std::string> gateway_file_link;
};

// The realm being played: its context's status and folder, and its entry in the realm list.
struct PlayRealm {
    std::shared_ptr<SharedStatus> status;
    std::filesystem::path launcher_folder;
    RepaintCallback repaint;
    std::string name;
    bool test = false;
    std::string site;
    // The build takes only signed lists: the gateway file is then made here from the list's address rather than
    // fetched from the site, whose word is checked nowhere else.
    bool signed_lists = !stamped_keys().empty();
};

// What Play works through; tests give fakes.
struct PlaySeams {
    platform::System system;                       // the game folder's files, the registries, the process starter
    // Runs the watcher (watch_game) as a task its caller stops and waits for; empty: nothing waits for the game.
    std::function<void(TrayWatch)> watch;
    std::uintptr_t window = 0;                     // the launcher's window
};

void play(PlayWindow& window, const PlayRealm& realm, const PlaySeams& seams);

// Play as a task for the realm's worker, so it never overlaps a check: the busy caption shows meanwhile, and what
// Play says reaches the window as a PlayNotice.
Task play_task(PlayRealm realm, PlaySeams seams);

// The sentence for a game Wine could not run (known once wine has given up).
std::string wine_failure_text(const platform::SystemError& error);

}  // namespace larkspire
