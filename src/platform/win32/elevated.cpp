#include "platform/elevated.h"

#include "platform/win32/wide.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace larkspire::platform {

namespace {

class ShellRunner : public ElevatedStarter {
public:
    bool has_windows_security() const override { return true; }

    ElevatedEnding run(const std::filesystem::path& program, std::string_view parameters, std::uintptr_t owner,
                       std::chrono::milliseconds limit) override {
        const ComForThisThread com;  // this runs on the worker's thread
        const std::wstring file = program.wstring();
        const std::wstring arguments = wide(parameters);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.hwnd = reinterpret_cast<HWND>(owner);
        info.lpVerb = L"runas";
        info.lpFile = file.c_str();
        info.lpParameters = arguments.c_str();
        info.nShow = SW_SHOWMINNOACTIVE;
        if (!ShellExecuteExW(&info)) {
            const DWORD error = GetLastError();
            if (error == ERROR_CANCELLED) return {ElevatedEnding::Kind::Declined, error};
            return {ElevatedEnding::Kind::StartFailed, error};
        }
        if (info.hProcess == nullptr) return {ElevatedEnding::Kind::NoProcess, 0};
        const DWORD waited = WaitForSingleObject(info.hProcess, static_cast<DWORD>(limit.count()));
        ElevatedEnding ending{ElevatedEnding::Kind::Unknown, 0};
        DWORD code = 0;
        if (waited == WAIT_TIMEOUT) ending = {ElevatedEnding::Kind::TimedOut, 0};
        else if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &code))
            ending = {ElevatedEnding::Kind::Exited, code};
        CloseHandle(info.hProcess);
        return ending;
    }
};

}  // namespace

ElevatedStarter& system_elevated_starter() {
    static ShellRunner runner;
    return runner;
}

}  // namespace larkspire::platform
