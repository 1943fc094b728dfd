// The launcher's window: the program's start, one frame at a time until it closes.
#pragma once

namespace larkspire::ui {

// Opens the window and runs it; shows why when it cannot open. Always returns 0.
int run_launcher(bool started_by_update);

}  // namespace larkspire::ui
