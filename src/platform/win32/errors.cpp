#include "platform/errors.h"

#include <windows.h>

namespace larkspire::platform {

SystemError system_error_from(int native_code) {
    const auto code = static_cast<DWORD>(native_code);
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
    }
    if (buffer) LocalFree(buffer);
    if (text.empty()) text = "Windows error " + std::to_string(code);
    return {native_code, text};
}

SystemError last_system_error() { return system_error_from(static_cast<int>(GetLastError())); }

}  // namespace larkspire::platform
