#include "platform/win32/wide.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"

namespace larkspire::platform {

std::optional<std::string> open_checked(std::string_view target) {
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(nullptr, L"open", wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) return fill("Windows could not open {} (code {}).", target, std::to_string(result));
    return std::nullopt;
}

}  // namespace larkspire::platform
