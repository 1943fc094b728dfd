#include "app/play/tray.h"

#include <atomic>
#include <optional>
#include <fmt/format.h>

#include "app/play/site_poll.h"

namespace larkspire {

namespace {

// The first `count` characters (code points) of UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == count) break;
    }
    return std::string(text.substr(0, i));
}

}  // namespace

std::string tray_tooltip(std::string_view realm_name, bool update_waiting) {
    return first_characters(update_waiting ? fmt::format("{}: an update is waiting for the game to close", realm_name)
                                           : fmt::format("{}: the game is running", realm_name),
                            120);
}

namespace {

// The site's file set, as this watcher's site last told it (by the watcher's poll or the window's).
std::optional<std::string> heard_fingerprint(const SharedStatus& status, const std::string& site) {
    const StatusData data = status.snapshot();
    if (!data.polled || data.polled->site != site) return std::nullopt;
    return data.polled->fingerprint;
}

}  // namespace

void watch_game(TrayWatch watch, platform::TrayIcon& tray) {
    using clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const bool shown = tray.add(tray_tooltip(watch.realm_name, false));
    if (shown) tray.hide_window(watch.window);
    auto next_poll = clock::now() + watch.interval;
    // One question at a time, as a task of its own so the watcher keeps answering the icon (and sees the game
    // end) while the site is slow; stopped and waited for when the watcher leaves.
    Runner own;
    Runner& runner = watch.runner ? *watch.runner : own;
    std::optional<TaskHandle> asking;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::optional<std::string> announced;
    // A stop can only be seen between waits, so they are kept short while one may come.
    const std::optional<milliseconds> stop_tick =
        watch.stop.stop_possible() ? std::optional(milliseconds(250)) : std::nullopt;

    bool ended = false;
    while (!watch.stop.stop_requested()) {
        std::optional<milliseconds> limit;
        if (asking) limit = milliseconds(50);  // look at the answer soon, messages meanwhile
        else if (shown)
            limit = std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(next_poll - clock::now()));
        if (stop_tick) limit = limit ? std::min(*limit, *stop_tick) : *stop_tick;
        const auto wake = tray.wait(*watch.process, limit);
        if (wake == platform::TrayIcon::Wake::GameEnded) {
            ended = true;
            break;
        }
        if (wake == platform::TrayIcon::Wake::ShowLauncher) {
            tray.show_window(watch.window);
            continue;
        }
        if (!asking) {
            if (!shown || clock::now() < next_poll) continue;  // woken early by a message that asked for nothing
            answered->store(false);
            asking = runner.start([answered, status = watch.status, site = watch.site, trust = watch.trust,
                                   timeouts = watch.timeouts](std::stop_token stop) {
                if (status) (void)poll_site(*status, site, trust, timeouts, stop);
                answered->store(true);
            });
            continue;
        }
        if (!answered->load()) continue;
        asking->wait();
        asking.reset();
        next_poll = clock::now() + watch.interval;
        const auto fingerprint = watch.status ? heard_fingerprint(*watch.status, watch.site) : std::nullopt;
        if (!fingerprint || fingerprint->empty() || *fingerprint == watch.start_fingerprint) continue;
        // One balloon for each new file set; the tooltip keeps saying so in between.
        std::optional<platform::Balloon> balloon;
        if (*fingerprint != announced) {
            announced = fingerprint;
            balloon = platform::Balloon{
                fmt::format("{}: an update is out", watch.realm_name),
                "Close the game when you are done. The launcher updates your files as soon as it closes."};
        }
        tray.modify(tray_tooltip(watch.realm_name, true), balloon);
    }

    if (asking) {
        asking->request_stop();
        asking->wait();
    }
    if (!ended) {
        // The launcher is closing: its window stays hidden and nothing more is done.
        watch.process.reset();
        if (shown) tray.remove();
        return;
    }
    const auto failure = watch.process->start_failure();
    watch.process.reset();
    if (shown) tray.remove();
    tray.show_window(watch.window);
    if (failure) {
        if (watch.game_failed) watch.game_failed(*failure);
    } else if (watch.game_closed) {
        watch.game_closed();
    }
}

}  // namespace larkspire
