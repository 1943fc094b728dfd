#include "platform/display.h"

namespace larkspire::platform {

// Without a desktop shell to ask, there is no work area; the window keeps the game's own size.
std::optional<WorkArea> desktop_work_area() { return std::nullopt; }

}  // namespace larkspire::platform
