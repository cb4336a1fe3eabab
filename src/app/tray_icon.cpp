#include "app/tray_icon.h"

#include <shellapi.h>

#include "app/main_window.h"
#include "pinning/desktop_attach.h"
#include "resources/resource_ids.h"

// The notification area draws the icon at the small-icon size of the
// display scale (16, 20, 24, 40 pixels ...): the image of that size from
// icon group 101 stays sharp where the class icon would be shrunk. Shared,
// so the system keeps the one copy however often the icon is added again.
static HICON LoadTrayIcon(HWND mainWindow)
{
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(mainWindow, GWLP_HINSTANCE));
    HICON icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_LOWPANE), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                               LR_SHARED));
    if (!icon) {
        icon = reinterpret_cast<HICON>(GetClassLongPtrW(mainWindow, GCLP_HICON));
    }
    return icon;
}

void FillTrayIconData(HWND mainWindow)
{
    NOTIFYICONDATAW& data = g_app.TrayIconData;
    data = NOTIFYICONDATAW{};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = mainWindow;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_APP;
    data.hIcon = LoadTrayIcon(mainWindow);
    GetWindowTextW(mainWindow, data.szTip, 128);
}

BOOL AddTrayIcon(HWND mainWindow)
{
    FillTrayIconData(mainWindow);
    return Shell_NotifyIconW(NIM_ADD, &g_app.TrayIconData);
}

bool IsAcceptedSingleClick(DWORD now, DWORD lastSingleClick, DWORD doubleClickTime)
{
    return static_cast<DWORD>(now - lastSingleClick) > doubleClickTime;
}

bool DoubleClickCameWithin(DWORD now, DWORD lastDoubleClick, DWORD doubleClickTime)
{
    return static_cast<DWORD>(now - lastDoubleClick) <= doubleClickTime;
}

void OnTrayLeftButtonUp()
{
    TrayClickState& clicks = g_app.TrayClicks;
    if (!IsAcceptedSingleClick(GetTickCount(), clicks.lastSingleClick, GetDoubleClickTime())) {
        // The second button-up of a double click.
        return;
    }
    clicks.lastSingleClick = GetTickCount();
    HANDLE thread = CreateThread(nullptr, 0, SingleClickThread, &clicks, 0, nullptr);
    if (thread) {
        CloseHandle(thread);
    }
}

void OnTrayDoubleClick()
{
    // One aligned 32-bit store; the click thread reads it without a lock.
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&g_app.TrayClicks.lastDoubleClick),
                        static_cast<LONG>(GetTickCount()));
    MinimizeAll();
}

DWORD WINAPI SingleClickThread(LPVOID trayClickState)
{
    TrayClickState* clicks = static_cast<TrayClickState*>(trayClickState);
    const DWORD waitTime = GetDoubleClickTime();
    Sleep(waitTime);
    const DWORD now = GetTickCount();
    // The current value: the main thread may have noted a double click
    // while this thread slept.
    const DWORD lastDoubleClick = static_cast<DWORD>(
        InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&clicks->lastDoubleClick), 0, 0));
    if (DoubleClickCameWithin(now, lastDoubleClick, waitTime)) {
        return 0;
    }
    TrayClickState copy = *clicks;
    if (copy.singleClickAction) {
        copy.singleClickAction(copy);
    }
    return 0;
}

void SingleClickAction(TrayClickState state)
{
    // Posting fails once the main window is destroyed, so the restore can
    // never run after WM_DESTROY has freed the table.
    PostMessageW(state.mainWindow, kSingleClickRestoreMessage, 0, 0);
}
