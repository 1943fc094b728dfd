// The notification-area icon while the game runs, and waiting on the game with it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace larkspire::platform {

struct Balloon {
    std::string title;
    std::string text;
};

class TrayIcon {
public:
    virtual ~TrayIcon() = default;

    // Shows the icon with its tooltip; false when this system has none or it could not be added.
    virtual bool add(std::string_view tooltip) = 0;
    virtual void modify(std::string_view tooltip, const std::optional<Balloon>& balloon) = 0;
    virtual void remove() = 0;

    enum class Wake : std::uint8_t { GameEnded, ShowLauncher, TimedOut };
    // Waits for the game to end, for the icon to ask for the launcher, or for the time to pass (nothing: no
    // limit).
    virtual Wake wait(RunningProcess& game, std::optional<std::chrono::milliseconds> limit) = 0;

    virtual void hide_window(std::uintptr_t window) = 0;
    // Shown, restored and brought to the front.
    virtual void show_window(std::uintptr_t window) = 0;
};

std::unique_ptr<TrayIcon> make_tray_icon();

}  // namespace larkspire::platform
