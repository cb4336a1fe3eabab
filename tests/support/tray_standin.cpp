/*
 * Runs a hidden window on a thread of its own and notes the icon calls and balloons that reach it
 * as WM_COPYDATA. The constructor starts the thread and waits until the window has been tried; the
 * destructor posts WM_QUIT and joins. The window procedure is static and finds the object through
 * g_tray, so one instance at a time is served. Icons and balloons are shared with the test's
 * thread under mutex_.
 */
#include "support/tray_standin.h"

#include <shellapi.h>

#include <algorithm>

namespace {

// The head of what Wine's shell32 sends (the icon's bits follow it).
struct WineNotifyData {
    LONG window;
    UINT id;
    UINT flags;
    UINT callbackMessage;
    WCHAR tip[128];
    DWORD state;
    DWORD stateMask;
    WCHAR info[256];
    UINT timeout;
    WCHAR infoTitle[64];
    DWORD infoFlags;
};

StandInTray* g_tray = nullptr;

}  // namespace

StandInTray::StandInTray()
{
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready] { Run(ready); });
    WaitForSingleObject(ready, 10000);
    CloseHandle(ready);
}

StandInTray::~StandInTray()
{
    if (threadId_) {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    g_tray = nullptr;
}

void StandInTray::Run(HANDLE ready)
{
    threadId_ = GetCurrentThreadId();
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"Shell_TrayWnd";
    RegisterClassW(&windowClass);
    // Set before the window exists, so that its first WM_COPYDATA already finds the object.
    g_tray = this;
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    // Signalled even when no window was made, so the constructor does not sit out its 10 seconds;
    // running() then tells the failure.
    SetEvent(ready);
    MSG message;
    while (window_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    if (window_) {
        DestroyWindow(window_);
    }
    UnregisterClassW(L"Shell_TrayWnd", GetModuleHandleW(nullptr));
}

LRESULT CALLBACK StandInTray::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA && g_tray) {
        const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // Longer data is accepted because the icon's bits follow the head; shorter data is not
        // read.
        if (copy && copy->cbData >= sizeof(WineNotifyData)) {
            const WineNotifyData* data = static_cast<const WineNotifyData*>(copy->lpData);
            const std::pair<LONG, UINT> icon(data->window, data->id);
            std::lock_guard<std::mutex> lock(g_tray->mutex_);
            std::vector<std::pair<LONG, UINT>>& icons = g_tray->icons_;
            const auto found = std::find(icons.begin(), icons.end(), icon);
            if (copy->dwData == NIM_ADD) {
                if (found == icons.end()) {
                    icons.push_back(icon);
                }
            } else if (found == icons.end() && g_tray->refusesUnknownIcons_) {
                // After ForgetIcons, FALSE tells the caller that the icon must be added again; the
                // balloon of a refused call is not recorded.
                return FALSE;
            } else if (copy->dwData == NIM_DELETE && found != icons.end()) {
                icons.erase(found);
            }
            if (copy->dwData == NIM_MODIFY && (data->flags & NIF_INFO) && data->info[0]) {
                TrayBalloon balloon;
                // The length is bounded by the array, so a text filling all 64 places needs no
                // terminator.
                balloon.title.assign(data->infoTitle, wcsnlen(data->infoTitle, 64));
                balloon.text.assign(data->info, wcsnlen(data->info, 256));
                g_tray->balloons_.push_back(balloon);
            }
        }
        // Every other call is taken, as a notification area does.
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void StandInTray::ForgetIcons()
{
    std::lock_guard<std::mutex> lock(mutex_);
    icons_.clear();
    refusesUnknownIcons_ = true;
}

std::vector<TrayBalloon> StandInTray::balloons() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return balloons_;
}

bool StandInTray::WaitForBalloons(size_t count, DWORD timeoutMilliseconds) const
{
    const DWORD start = GetTickCount();
    // balloons() copies under the lock and releases it before the sleep, so the tray thread can go
    // on recording.
    while (balloons().size() < count) {
        if (GetTickCount() - start > timeoutMilliseconds) {
            return false;
        }
        Sleep(20);
    }
    return true;
}
