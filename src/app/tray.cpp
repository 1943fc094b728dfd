#include "app/tray.h"

#include <optional>

#include "app/records.h"
#include "core/manifest.h"
#include "core/text.h"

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
    return first_characters(update_waiting ? fill("{}: an update is waiting for the game to close", realm_name)
                                           : fill("{}: the game is running", realm_name),
                            120);
}

void watch_game(TrayWatch watch, platform::TrayIcon& tray) {
    using clock = std::chrono::steady_clock;
    const bool shown = tray.add(tray_tooltip(watch.realm_name, false));
    if (shown) tray.hide_window(watch.window);
    std::optional<SiteClient> client;
    if (shown) client.emplace(make_site_client(watch.site, watch.timeouts));
    auto next_poll = clock::now() + watch.interval;
    std::optional<std::string> announced;

    for (;;) {
        std::optional<std::chrono::milliseconds> limit;
        if (shown)
            limit = std::max(std::chrono::milliseconds(0),
                             std::chrono::duration_cast<std::chrono::milliseconds>(next_poll - clock::now()));
        const auto wake = tray.wait(*watch.process, limit);
        if (wake == platform::TrayIcon::Wake::GameEnded) break;
        if (wake == platform::TrayIcon::Wake::ShowLauncher) {
            tray.show_window(watch.window);
            continue;
        }
        if (clock::now() < next_poll) continue;  // woken early by a message that asked for nothing
        next_poll = clock::now() + watch.interval;

        const auto text = get_manifest_text(*client);
        if (!text) continue;
        const auto manifest = parse_manifest(*text);
        if (!manifest) continue;
        const std::string fingerprint = file_set_fingerprint(manifest->files);
        if (fingerprint.empty() || fingerprint == watch.start_fingerprint) continue;
        // One balloon for each new file set; the tooltip keeps saying so in between.
        std::optional<platform::Balloon> balloon;
        if (fingerprint != announced) {
            announced = fingerprint;
            balloon = platform::Balloon{
                fill("{}: an update is out", watch.realm_name),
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
