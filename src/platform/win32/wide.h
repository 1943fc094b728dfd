// UTF-8 texts to the UTF-16 the Windows API takes, and back.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace larkspire::platform {

inline std::wstring wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// The path as the file functions take it beyond MAX_PATH: a realm's paths under %LOCALAPPDATA%\Programs pass 260
// characters, and the manifest's longPathAware counts only where the system's own switch is on too. Short and
// relative paths stay as they are.
inline std::wstring long_path(const std::filesystem::path& path) {
    std::wstring text = std::filesystem::path(path).make_preferred().wstring();
    if (text.size() < 240 || text.starts_with(L"\\\\?\\")) return text;
    if (text.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + text.substr(2);  // \\server\share\...
    if (text.size() < 3 || text[1] != L':' || text[2] != L'\\') return text;  // relative: left to the system
    return L"\\\\?\\" + text;
}

// At most `capacity` UTF-16 units of the text, never ending between the two halves of a surrogate pair.
inline std::size_t units_that_fit(std::wstring_view units, std::size_t capacity) {
    if (units.size() <= capacity) return units.size();
    std::size_t count = capacity;
    if (count > 0 && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF) --count;
    return count;
}

// COM for the calling thread while this lives: the shell's functions (ShellExecuteEx among them) may use COM, and a
// worker or watcher thread has not started it. Undone only when this started it.
class ComForThisThread {
public:
    ComForThisThread() : started_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComForThisThread() {
        if (started_) CoUninitialize();
    }
    ComForThisThread(const ComForThisThread&) = delete;
    ComForThisThread& operator=(const ComForThisThread&) = delete;

private:
    bool started_;
};

inline std::string narrow(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace larkspire::platform
