#include "platform/display.h"

#include <windows.h>

namespace larkspire::platform {

std::optional<WorkArea> desktop_work_area() {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return std::nullopt;
    return WorkArea{area.right - area.left, area.bottom - area.top};
}

}  // namespace larkspire::platform
