// The Play button: the registry values the game reads to reach the realm, the command that starts the game,
// and the watcher that waits for it. Runs on the window thread and never waits for the game.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/status.h"
#include "app/tray.h"
#include "app/jobs/worker.h"
#include "core/build_slots.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/tray.h"

namespace larkspire {

struct Notice {
    Tone tone = Tone::Plain;
    std::string text;
    bool operator==(const Notice&) const = default;
};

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
    platform::Registry* registry = nullptr;        // null: the system's
    platform::ProcessStarter* starter = nullptr;   // null: the system's
    // Runs the watcher (watch_game), on a thread its caller joins; empty: nothing waits for the game.
    std::function<void(TrayWatch)> watch;
    std::uintptr_t window = 0;                     // the launcher's window
};

void play(PlayWindow& window, const PlayRealm& realm, const PlaySeams& seams = {});

// The sentence for a game Wine could not run (known once wine has given up).
std::string wine_failure_text(const platform::SystemError& error);

// Whether the game folder has a renderer wrapper (glide3x.dll or ddraw.dll), which draws the window itself.
bool has_renderer_wrapper(const std::filesystem::path& game_folder);

// The compatibility settings Windows applies to these programs of the game folder, in the words of the
// Compatibility tab; both hives, duplicates kept.
std::vector<std::string> compatibility_settings(platform::Registry& registry, const std::filesystem::path& game_folder,
                                                const std::vector<std::string>& programs);

// Registry keys Play writes, for the tests and the log report.
inline constexpr std::string_view DIABLO_KEY = "Software\\Blizzard Entertainment\\Diablo II";
inline constexpr std::string_view VIDEO_KEY = "Software\\Blizzard Entertainment\\Diablo II\\VideoConfig";
inline constexpr std::string_view GATEWAY_KEY = "Software\\Battle.net\\Configuration";
inline constexpr std::string_view GATEWAY_VALUE = "Diablo II Battle.net Gateways";
inline constexpr std::string_view LAYERS_KEY = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

}  // namespace larkspire
