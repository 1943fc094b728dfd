#include "platform/process.h"

#include "platform/win32/wait_time.h"
#include "platform/win32/wide.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "core/names.h"
#include "platform/errors.h"

namespace larkspire::platform {

namespace {

// One argument as CommandLineToArgvW reads it back: quoted when it holds a space, a tab or a quote, with
// backslashes doubled before a quote.
std::wstring quote_argument(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

class WindowsProcess : public RunningProcess {
public:
    explicit WindowsProcess(HANDLE handle) : handle_(handle) {}
    ~WindowsProcess() override { CloseHandle(handle_); }
    bool wait(std::optional<std::chrono::milliseconds> limit) override {
        return WaitForSingleObject(handle_, wait_milliseconds(limit)) != WAIT_TIMEOUT;
    }

    std::intptr_t native_handle() const override { return reinterpret_cast<std::intptr_t>(handle_); }

private:
    HANDLE handle_;
};

// The inherited environment with the changes, as CreateProcessW takes it: sorted is not required for a
// child's own block, only NUL-separated with a final NUL.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::wstring block;
    wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* entry = inherited; entry && *entry; entry += wcslen(entry) + 1) {
        const std::wstring line = entry;
        bool replaced = false;
        for (const auto& [name, value] : changes) {
            const std::wstring prefix = wide(name) + L"=";
            replaced = replaced || _wcsnicmp(line.c_str(), prefix.c_str(), prefix.size()) == 0;
        }
        if (!replaced) block += line + L'\0';
    }
    if (inherited) FreeEnvironmentStringsW(inherited);
    for (const auto& [name, value] : changes) block += wide(name) + L"=" + wide(value) + L'\0';
    return block + L'\0';
}

class CreateProcessStarter : public ProcessStarter {
public:
    std::expected<std::unique_ptr<RunningProcess>, StartError> start(const ProcessStart& request) override {
        const std::wstring program = request.program.wstring();
        std::wstring command = quote_argument(program);
        std::wstring arguments;
        for (const auto& word : request.arguments) {
            command += L" " + quote_argument(wide(word));
            arguments += (arguments.empty() ? L"" : L" ") + wide(word);
        }
        std::wstring environment = environment_block(request.environment);
        const std::wstring folder = request.folder.wstring();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                           environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
            CloseHandle(info.hThread);
            return std::make_unique<WindowsProcess>(info.hProcess);
        }
        const DWORD error = GetLastError();
        constexpr DWORD elevation_required = 740;  // ERROR_ELEVATION_REQUIRED
        if (error != elevation_required)
            return std::unexpected(StartError{system_error_from(static_cast<int>(error)), false});

        // The program asks for an administrator: the shell can start it with the prompt.
        const ComForThisThread com;
        SHELLEXECUTEINFOW shell{};
        shell.cbSize = sizeof shell;
        shell.fMask = SEE_MASK_NOCLOSEPROCESS;
        shell.lpVerb = L"open";
        shell.lpFile = program.c_str();
        shell.lpParameters = arguments.c_str();
        shell.lpDirectory = folder.empty() ? nullptr : folder.c_str();
        shell.nShow = SW_SHOWNORMAL;
        if (!ShellExecuteExW(&shell)) {
            const DWORD shell_error = GetLastError();
            return std::unexpected(StartError{system_error_from(static_cast<int>(shell_error)), true});
        }
        if (shell.hProcess == nullptr) return std::unexpected(StartError{{0, {}}, true});
        return std::make_unique<WindowsProcess>(shell.hProcess);
    }
};

}  // namespace

bool starts_through_wine(const std::filesystem::path&) { return false; }

std::optional<SystemError> program_cannot_run(const std::filesystem::path&) { return std::nullopt; }

ProcessStarter& system_process_starter() {
    static CreateProcessStarter starter;
    return starter;
}

std::optional<std::filesystem::path> running_executable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::nullopt;
        if (length < path.size()) return std::filesystem::path(path.substr(0, length));
        if (path.size() > 32768) return std::nullopt;
        path.resize(path.size() * 2);
    }
}

}  // namespace larkspire::platform
