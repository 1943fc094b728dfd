#include "platform/registry.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include "core/names.h"

namespace larkspire::platform {

namespace {

HKEY root(Hive hive) { return hive == Hive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

class WindowsRegistry : public Registry {
public:
    std::expected<void, SystemError> create_key(Hive hive, std::string_view key) override {
        HKEY handle = nullptr;
        const LONG result = RegCreateKeyExW(root(hive), wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_ALL_ACCESS, nullptr, &handle, nullptr);
        if (result != ERROR_SUCCESS) return std::unexpected(system_error_from(static_cast<int>(result)));
        RegCloseKey(handle);
        return {};
    }

    std::expected<std::optional<RegistryData>, SystemError> read_value(Hive hive, std::string_view key,
                                                                       std::string_view name) override {
        HKEY handle = nullptr;
        LONG result = RegOpenKeyExW(root(hive), wide(key).c_str(), 0, KEY_QUERY_VALUE, &handle);
        if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (result != ERROR_SUCCESS) return std::unexpected(system_error_from(static_cast<int>(result)));
        const std::wstring value_name = wide(name);
        DWORD type = 0, size = 0;
        result = RegQueryValueExW(handle, value_name.c_str(), nullptr, &type, nullptr, &size);
        std::string bytes(size, '\0');
        if (result == ERROR_SUCCESS && size > 0)
            result = RegQueryValueExW(handle, value_name.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(bytes.data()), &size);
        RegCloseKey(handle);
        if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (result != ERROR_SUCCESS) return std::unexpected(system_error_from(static_cast<int>(result)));
        bytes.resize(size);
        return RegistryData{type, std::move(bytes)};
    }

    std::expected<void, SystemError> write_value(Hive hive, std::string_view key, std::string_view name,
                                                 const RegistryData& data) override {
        HKEY handle = nullptr;
        LONG result = RegCreateKeyExW(root(hive), wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_ALL_ACCESS, nullptr, &handle, nullptr);
        if (result != ERROR_SUCCESS) return std::unexpected(system_error_from(static_cast<int>(result)));
        result = RegSetValueExW(handle, wide(name).c_str(), 0, data.type,
                                reinterpret_cast<const BYTE*>(data.bytes.data()), static_cast<DWORD>(data.bytes.size()));
        RegCloseKey(handle);
        if (result != ERROR_SUCCESS) return std::unexpected(system_error_from(static_cast<int>(result)));
        return {};
    }

    std::optional<NamedValues> values(Hive hive, std::string_view key) override {
        HKEY handle = nullptr;
        const REGSAM access = KEY_READ | (hive == Hive::LocalMachine ? KEY_WOW64_64KEY : 0);
        if (RegOpenKeyExW(root(hive), wide(key).c_str(), 0, access, &handle) != ERROR_SUCCESS) return std::nullopt;
        NamedValues out;
        std::wstring name(2048, L'\0');
        std::string data(2048, '\0');
        for (DWORD index = 0;;) {
            DWORD name_size = static_cast<DWORD>(name.size()), data_size = static_cast<DWORD>(data.size()), type = 0;
            const LONG result = RegEnumValueW(handle, index, name.data(), &name_size, nullptr, &type,
                                              reinterpret_cast<BYTE*>(data.data()), &data_size);
            if (result == ERROR_MORE_DATA) {
                // Grow whichever buffer was short and ask for the same value again.
                if (name.size() > 65536) break;  // value names are at most 16383 characters
                name.resize(name.size() * 2);
                if (data_size > data.size()) data.resize(data_size);
                else data.resize(data.size() * 2);
                continue;
            }
            if (result != ERROR_SUCCESS) break;
            out.emplace_back(narrow(name.data(), name_size), RegistryData{type, data.substr(0, data_size)});
            ++index;
        }
        RegCloseKey(handle);
        return out;
    }
};

}  // namespace

Registry& system_registry() {
    static WindowsRegistry registry;
    return registry;
}

Registry& registry_for_game(const std::filesystem::path&) { return system_registry(); }

std::optional<std::filesystem::path> registry_file_path() { return std::nullopt; }

}  // namespace larkspire::platform
