#include "platform/environment.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace larkspire::platform {

std::optional<std::string> environment_variable(const char* name) {
    const int name_length = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    if (name_length <= 0) return std::nullopt;
    std::wstring wide_name(static_cast<std::size_t>(name_length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wide_name.data(), name_length);

    const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::wstring value(needed, L'\0');
    const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
    if (got >= needed) return std::nullopt;  // changed between the two calls
    value.resize(got);
    if (value.empty()) return std::string();

    // WC_ERR_INVALID_CHARS refuses lone surrogates: such a value is not Unicode text.
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(value.size()),
                                          nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, value.data(), static_cast<int>(value.size()), text.data(), bytes,
                        nullptr, nullptr);
    return text;
}

}  // namespace larkspire::platform
