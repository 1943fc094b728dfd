#include "platform/identity.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace larkspire::platform {

namespace {

std::optional<std::string> computer_name(COMPUTER_NAME_FORMAT format) {
    wchar_t buffer[256];
    DWORD size = 256;
    if (!GetComputerNameExW(format, buffer, &size)) return std::nullopt;
    return narrow(buffer, size);
}

std::string registry_text(HKEY key, const wchar_t* name) {
    wchar_t buffer[512];
    DWORD size = sizeof buffer, type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    std::size_t length = size / sizeof(wchar_t);
    while (length > 0 && buffer[length - 1] == L'\0') --length;
    return narrow(buffer, length);
}

}  // namespace

std::vector<std::string> computer_names() {
    std::vector<std::string> names;
    if (auto name = computer_name(ComputerNameDnsHostname)) names.push_back(*name);
    if (auto name = computer_name(ComputerNameDnsFullyQualified)) names.push_back(*name);
    return names;
}

std::vector<std::string> extra_user_names() { return {}; }

std::optional<std::string> ansi_form(std::string_view utf8) {
    const std::wstring units = wide(utf8);
    if (units.empty()) return std::nullopt;
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units.data(), static_cast<int>(units.size()),
                                         nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units.data(), static_cast<int>(units.size()), out.data(), size,
                        nullptr, &lossy);
    return out;
}

std::string system_description() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return "Windows";
    const std::string product = registry_text(key, L"ProductName");
    const std::string build = registry_text(key, L"CurrentBuild");
    RegCloseKey(key);
    return product + " build " + build;
}

}  // namespace larkspire::platform
