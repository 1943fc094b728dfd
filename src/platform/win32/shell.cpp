#include "platform/win32/wide.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <expected>
#include <string_view>

#include "platform/errors.h"

namespace larkspire::platform {

std::expected<void, SystemError> open_checked(std::string_view target) {
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(nullptr, L"open", wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute's result is its own small code, not a GetLastError one; it is kept as the code.
    if (result <= 32) return std::unexpected(SystemError{static_cast<int>(result), "ShellExecute could not open it."});
    return {};
}

}  // namespace larkspire::platform
