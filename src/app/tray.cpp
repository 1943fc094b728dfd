#include "app/tray.h"

#include <mutex>
#include <optional>
#include <thread>
#include <fmt/format.h>

#include "app/files/state_files.h"
#include "core/manifest.h"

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

// One question to the site, asked on a thread of its own so the watcher keeps answering the icon (and sees the
// game end) while the site is slow. The thread may outlive the watcher; it touches nothing but this.
struct Poll {
    std::mutex mutex;
    bool done = false;
    std::optional<std::string> fingerprint;  // the site's current file set, when it answered
};

std::shared_ptr<Poll> start_poll(const std::string& site, const SiteTimeouts& timeouts) {
    auto poll = std::make_shared<Poll>();
    std::thread([poll, site, timeouts] {
        std::optional<std::string> fingerprint;
        try {
            SiteClient client = make_site_client(site, timeouts);
            if (const auto heard = get_manifest(client)) fingerprint = file_set_fingerprint(heard->manifest.files);
        } catch (...) {  // a poll that fails is a poll that saw nothing
        }
        const std::lock_guard lock(poll->mutex);
        poll->fingerprint = std::move(fingerprint);
        poll->done = true;
    }).detach();
    return poll;
}

}  // namespace

void watch_game(TrayWatch watch, platform::TrayIcon& tray) {
    using clock = std::chrono::steady_clock;
    const bool shown = tray.add(tray_tooltip(watch.realm_name, false));
    if (shown) tray.hide_window(watch.window);
    auto next_poll = clock::now() + watch.interval;
    std::shared_ptr<Poll> asking;
    std::optional<std::string> announced;

    for (;;) {
        std::optional<std::chrono::milliseconds> limit;
        if (asking) limit = std::chrono::milliseconds(50);  // look at the answer soon, messages meanwhile
        else if (shown)
            limit = std::max(std::chrono::milliseconds(0),
                             std::chrono::duration_cast<std::chrono::milliseconds>(next_poll - clock::now()));
        const auto wake = tray.wait(*watch.process, limit);
        if (wake == platform::TrayIcon::Wake::GameEnded) break;
        if (wake == platform::TrayIcon::Wake::ShowLauncher) {
            tray.show_window(watch.window);
            continue;
        }
        if (!asking) {
            if (!shown || clock::now() < next_poll) continue;  // woken early by a message that asked for nothing
            asking = start_poll(watch.site, watch.timeouts);
            continue;
        }
        std::optional<std::string> fingerprint;
        {
            const std::lock_guard lock(asking->mutex);
            if (!asking->done) continue;
            fingerprint = std::move(asking->fingerprint);
        }
        asking.reset();
        next_poll = clock::now() + watch.interval;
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

    watch.process.reset();
    if (shown) tray.remove();
    tray.show_window(watch.window);
    if (watch.game_closed) watch.game_closed();
}

}  // namespace larkspire
