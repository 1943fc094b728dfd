#include "platform/tray.h"

namespace larkspire::platform {

namespace {

// No notification area is asked for here: the icon cannot be added, so the launcher stays in view and the
// watcher only waits for the game to end.
class NoTray : public TrayIcon {
public:
    bool add(std::string_view) override { return false; }
    void modify(std::string_view, const std::optional<Balloon>&) override {}
    void remove() override {}
    Wake wait(RunningProcess& game, std::optional<std::chrono::milliseconds> limit) override {
        return game.wait(limit) ? Wake::GameEnded : Wake::TimedOut;
    }
    void hide_window(std::uintptr_t) override {}
    void show_window(std::uintptr_t) override {}
};

}  // namespace

std::unique_ptr<TrayIcon> make_tray_icon() { return std::make_unique<NoTray>(); }

}  // namespace larkspire::platform
