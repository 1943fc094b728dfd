#include "platform/tray.h"

#include "platform/win32/wait_time.h"
#include "platform/win32/wide.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <string>

namespace larkspire::platform {

namespace {

constexpr UINT callback_message = WM_APP + 1;
std::atomic<bool> show_requested{false};

// Copies at most capacity - 1 units and a NUL, cut at a whole character.
template <std::size_t N>
void put(wchar_t (&field)[N], std::string_view text) {
    const std::wstring units = wide(text);
    const std::size_t count = units_that_fit(units, N - 1);
    units.copy(field, count);
    field[count] = L'\0';
}

// Explorer sends this to every top-level window when it starts again; the icon must then be added anew.
const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");

LRESULT CALLBACK icon_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == taskbar_created && taskbar_created != 0) {
        auto* data = reinterpret_cast<NOTIFYICONDATAW*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (data) Shell_NotifyIconW(NIM_ADD, data);
        return 0;
    }
    if (message == callback_message) {
        const UINT event = LOWORD(l);
        if (event == WM_LBUTTONUP || event == WM_LBUTTONDBLCLK || event == WM_RBUTTONUP || event == NIN_BALLOONUSERCLICK)
            show_requested.store(true);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

class ShellTray : public TrayIcon {
public:
    ~ShellTray() override {
        if (window_) DestroyWindow(window_);
    }

    bool add(std::string_view tooltip) override {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW type{};
        type.lpfnWndProc = icon_procedure;
        type.hInstance = instance;
        type.lpszClassName = L"LarkspireTray";
        RegisterClassW(&type);  // already registered by an earlier game is fine
        // A hidden top-level window, not a message-only one: those never hear the TaskbarCreated broadcast.
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"LarkspireTray", L"Larkspire", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  instance, nullptr);
        if (!window_) return false;
        data_ = {};
        data_.cbSize = sizeof data_;
        data_.hWnd = window_;
        data_.uID = 1;
        data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data_.uCallbackMessage = callback_message;
        data_.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                    GetSystemMetrics(SM_CYSMICON), 0));
        if (!data_.hIcon) data_.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        put(data_.szTip, tooltip);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&data_));
        shown_ = Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
        return shown_;
    }

    void modify(std::string_view tooltip, const std::optional<Balloon>& balloon) override {
        if (!shown_) return;
        data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        put(data_.szTip, tooltip);
        if (balloon) {
            data_.uFlags |= NIF_INFO;
            data_.dwInfoFlags = NIIF_INFO;
            put(data_.szInfoTitle, balloon->title);
            put(data_.szInfo, balloon->text);
        }
        Shell_NotifyIconW(NIM_MODIFY, &data_);
    }

    void remove() override {
        if (shown_) Shell_NotifyIconW(NIM_DELETE, &data_);
        shown_ = false;
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
    }

    Wake wait(RunningProcess& game, std::optional<std::chrono::milliseconds> limit) override {
        HANDLE process = reinterpret_cast<HANDLE>(game.native_handle());
        const DWORD waited = MsgWaitForMultipleObjects(1, &process, FALSE, wait_milliseconds(limit),
                                                       QS_ALLINPUT);
        if (waited == WAIT_TIMEOUT) return Wake::TimedOut;
        if (waited == WAIT_OBJECT_0 + 1) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            return show_requested.exchange(false) ? Wake::ShowLauncher : wait_again();
        }
        return Wake::GameEnded;  // the game ended, or the wait failed
    }

    // The window belongs to the window thread, which sleeps in a wait that wakes for posted messages but serves
    // no message sent from another thread until it wakes for something else (up to a minute when idle). So every
    // call here only posts: ShowWindow, BringWindowToTop or SetActiveWindow from this thread would wait for it.
    void hide_window(std::uintptr_t window) override { ShowWindowAsync(reinterpret_cast<HWND>(window), SW_HIDE); }

    void show_window(std::uintptr_t window) override {
        const HWND handle = reinterpret_cast<HWND>(window);
        ShowWindowAsync(handle, SW_SHOW);
        ShowWindowAsync(handle, SW_RESTORE);
        // From the watcher's thread, SetForegroundWindow alone only flashes the taskbar button. Joined for a moment
        // to the input of the window in front (the player just clicked the tray icon), the launcher may come
        // forward.
        const DWORD ours = GetCurrentThreadId();
        const DWORD front = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
        const bool joined = front != 0 && front != ours && AttachThreadInput(ours, front, TRUE);
        SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS);
        SetForegroundWindow(handle);
        if (joined) AttachThreadInput(ours, front, FALSE);
    }

private:
    // Messages that asked for nothing: the caller waits again with the time it has left.
    static Wake wait_again() { return Wake::TimedOut; }

    HWND window_ = nullptr;
    NOTIFYICONDATAW data_{};
    bool shown_ = false;
};

}  // namespace

std::unique_ptr<TrayIcon> make_tray_icon() { return std::make_unique<ShellTray>(); }

}  // namespace larkspire::platform
