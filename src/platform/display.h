// The desktop's work area (the screen less the taskbar), for sizing the game's window.
#pragma once

#include <cstdint>
#include <optional>

namespace larkspire::platform {

struct WorkArea {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Nothing where the system cannot say.
std::optional<WorkArea> desktop_work_area();

}  // namespace larkspire::platform
