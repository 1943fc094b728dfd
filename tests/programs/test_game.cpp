// A stand-in for the game: records how it was started, then waits or exits as told. On Windows it also records
// what the real game reads from the registry to find the realm.
//   LARKSPIRE_TEST_GAME_RECORD  the file to write (default: test-game.txt in the working folder)
//   LARKSPIRE_TEST_GAME_UNTIL   a file whose appearance ends the wait (at most a minute)
//   LARKSPIRE_TEST_GAME_HOLD    a file it holds open while it waits, shared for reading only, as the game holds
//                               its archives
#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/build_slots.h"

#ifdef _WIN32
namespace {

// A value under HKEY_CURRENT_USER as text: strings as they are, numbers in decimal, lists joined with "|".
std::string registry_text(const wchar_t* key, const wchar_t* name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return "(no key)";
    DWORD type = 0, size = 0;
    std::wstring data;
    LONG result = RegQueryValueExW(handle, name, nullptr, &type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        data.resize(size / sizeof(wchar_t) + 1);
        result = RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    }
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS) return "(no value)";
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<const DWORD*>(data.data()));
    data.resize(size / sizeof(wchar_t));
    while (!data.empty() && data.back() == L'\0') data.pop_back();
    if (type == REG_MULTI_SZ)
        for (auto& c : data)
            if (c == L'\0') c = L'|';
    std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, data.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, data.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    out.pop_back();
    return out;
}

}  // namespace
#endif

int main(int argc, char** argv) {
    // Kept, so the slots stand in this program as in a launcher build.
    (void)larkspire::read_site_slot();
    (void)larkspire::read_key_slot();
    const char* record = std::getenv("LARKSPIRE_TEST_GAME_RECORD");
    std::ofstream out(record ? record : "test-game.txt", std::ios::binary | std::ios::trunc);
    for (int i = 1; i < argc; ++i) out << "argument: " << argv[i] << "\n";
    std::error_code ec;
    out << "folder: " << std::filesystem::current_path(ec).string() << "\n";
    const char* layer = std::getenv("__COMPAT_LAYER");
    out << "__COMPAT_LAYER: " << (layer ? layer : "(unset)") << "\n";
#ifdef _WIN32
    const wchar_t* diablo = L"Software\\Blizzard Entertainment\\Diablo II";
    out << "Render: " << registry_text(L"Software\\Blizzard Entertainment\\Diablo II\\VideoConfig", L"Render") << "\n";
    out << "InstallPath: " << registry_text(diablo, L"InstallPath") << "\n";
    out << "BNETIP: " << registry_text(diablo, L"BNETIP") << "\n";
    out << "Gateways: " << registry_text(L"Software\\Battle.net\\Configuration", L"Diablo II Battle.net Gateways") << "\n";
#endif
    out.close();

#ifdef _WIN32
    HANDLE held = INVALID_HANDLE_VALUE;
    if (const char* hold = std::getenv("LARKSPIRE_TEST_GAME_HOLD"))
        held = CreateFileA(hold, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
    std::ifstream held;
    if (const char* hold = std::getenv("LARKSPIRE_TEST_GAME_HOLD")) held.open(hold, std::ios::binary);
#endif
    if (const char* until = std::getenv("LARKSPIRE_TEST_GAME_UNTIL")) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!std::filesystem::exists(until, ec) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
#ifdef _WIN32
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
#endif
    return 0;
}
