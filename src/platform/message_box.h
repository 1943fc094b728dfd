// A message the player must see even when the launcher's window cannot open.
#pragma once

#include <string_view>

namespace larkspire::platform {

// A system message box with an error icon; elsewhere zenity's error dialog when it is there, and standard
// error always.
void show_error(std::string_view caption, std::string_view text);

}  // namespace larkspire::platform
