#include "platform/message_box.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace larkspire::platform {

void show_error(std::string_view caption, std::string_view text) {
    MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace larkspire::platform
