// Windows of the test's own process that note what is done to them, and
// small helpers over the registered-window table.
#pragma once

#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include "app/app_state.h"
#include "pinning/registered_windows.h"
#include "support/window_tree.h"

// What a recording window has been told since it was made or last cleared.
struct WindowLog {
    int exStyleChanges = 0;   // WM_STYLECHANGED for GWL_EXSTYLE
    int styleChanges = 0;     // WM_STYLECHANGED for GWL_STYLE
    int positionChanges = 0;  // WM_WINDOWPOSCHANGED
    std::vector<WPARAM> sizeKinds;  // wParam of every WM_SIZE (SIZE_MINIMIZED, SIZE_RESTORED, ...)

    int total() const
    {
        return exStyleChanges + styleChanges + positionChanges + static_cast<int>(sizeKinds.size());
    }
};

inline std::map<HWND, WindowLog>& WindowLogs()
{
    static std::map<HWND, WindowLog> logs;
    return logs;
}

inline LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowLog& log = WindowLogs()[window];
    switch (message) {
    case WM_STYLECHANGED:
        if (static_cast<int>(wParam) == GWL_EXSTYLE) {
            ++log.exStyleChanges;
        } else if (static_cast<int>(wParam) == GWL_STYLE) {
            ++log.styleChanges;
        }
        break;
    case WM_WINDOWPOSCHANGED:
        ++log.positionChanges;
        break;
    case WM_SIZE:
        log.sizeKinds.push_back(wParam);
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

constexpr const wchar_t* kRecordingWindowClass = L"LowpaneRecordingWindow";

// A visible top-level window of this process that logs what it is told.
inline HWND CreateRecordingWindow(const wchar_t* title = L"recording", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  DWORD exStyle = 0)
{
    WNDCLASSW existing;
    if (!GetClassInfoW(GetModuleHandleW(nullptr), kRecordingWindowClass, &existing)) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = RecordingWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kRecordingWindowClass;
        RegisterClassW(&windowClass);
    }
    HWND window = CreateWindowExW(exStyle, kRecordingWindowClass, title, style, 50, 60, 200, 150, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    WindowLogs()[window] = WindowLog{};
    return window;
}

inline WindowLog& LogOf(HWND window)
{
    return WindowLogs()[window];
}

inline void ClearLog(HWND window)
{
    WindowLogs()[window] = WindowLog{};
}

// `count` recording windows, in ascending handle order.
inline std::vector<HWND> CreateSortedWindows(int count, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE)
{
    std::vector<HWND> windows;
    for (int i = 0; i < count; ++i) {
        windows.push_back(CreateRecordingWindow(L"recording", style));
    }
    std::sort(windows.begin(), windows.end(), [](HWND a, HWND b) {
        return reinterpret_cast<UINT_PTR>(a) < reinterpret_cast<UINT_PTR>(b);
    });
    return windows;
}

// The attach ends by handing the window's program a minimize and a restore
// without waiting for them. A message sent to the window after them is
// handled after them, so once it is answered both have been carried out.
// Meanwhile this thread handles what is sent to it (the window may be
// under a stand-in desktop of this thread).
inline bool WaitForHandedOverMinimizeAndRestore(HWND window, DWORD timeoutMilliseconds = 30000)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMilliseconds, &result) != 0;
}

inline std::vector<HWND> TableHandles()
{
    std::vector<HWND> handles;
    for (int i = 0; i < RegisteredWindows().count; ++i) {
        handles.push_back(RegisteredWindows().entries[i].handle);
    }
    return handles;
}

inline int PositionIn(const std::vector<HWND>& windows, HWND window)
{
    auto found = std::find(windows.begin(), windows.end(), window);
    return found == windows.end() ? -1 : static_cast<int>(found - windows.begin());
}

// Makes the table's block fail to grow while it lives.
class FailingTableGrowth {
public:
    FailingTableGrowth() : previous_(g_growRegisteredTable) { g_growRegisteredTable = Fail; }
    ~FailingTableGrowth() { g_growRegisteredTable = previous_; }
    FailingTableGrowth(const FailingTableGrowth&) = delete;
    FailingTableGrowth& operator=(const FailingTableGrowth&) = delete;

private:
    static void* Fail(void*, SIZE_T) { return nullptr; }
    RegisteredTableGrowProc previous_;
};
