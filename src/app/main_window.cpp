#include "app/main_window.h"

#include <shellapi.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/commands.h"
#include "app/session_end.h"
#include "app/tray_icon.h"
#include "app/tray_menu.h"
#include "keywords/apply_keywords.h"
#include "app/startup.h"
#include "pinning/desktop_attach.h"
#include "pinning/desktop_restart.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"
#include "resources/resource_ids.h"
#include "system/dotnet_probe.h"

static void FailTray(HWND window, const wchar_t* text)
{
    MessageBoxW(window, text, LOWPANE_TEXT_CAPTION, MB_ICONERROR);
    // Ends through the normal path: WM_CLOSE, WM_DESTROY, WM_QUIT.
    PostMessageW(window, WM_CLOSE, 0, 0);
}

static LRESULT OnCreate(HWND window, const CREATESTRUCTW* create)
{
    CheckDotNetAtStartup(window);
    g_app.TaskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    g_app.Instance = create->hInstance;
    g_app.TrayClicks.mainWindow = window;
    g_app.TrayClicks.singleClickAction = SingleClickAction;

    if (!AddTrayIcon(window)) {
        FailTray(window, LOWPANE_TEXT_TRAY_ADD_FAILED);
        return 0;
    }
    AskToBeToldFirstAtSessionEnd();
    StartPinnedRecord();
    if (ParseCommandLine() != 0 || g_app.Settings.APPLY_AT_STARTUP != 0) {
        ApplyKeywords();
    }
    return 0;
}

static LRESULT OnDestroy()
{
    UnregisterAll();
    WritePinnedRecord();
    FreeRegisteredWindowTable();
    Shell_NotifyIconW(NIM_DELETE, &g_app.TrayIconData);
    PostQuitMessage(0);
    return 0;
}

static LRESULT OnTaskbarCreated(HWND window)
{
    RestoreTrayIcon(window);
    // When Explorer really restarted, the windows under its desktop are gone.
    TellClosedWithDesktop(TakeStockAfterDesktopRestart());
    return 0;
}

static LRESULT OnTrayNotify(HWND window, WPARAM iconId, LPARAM mouseMessage)
{
    if (iconId != kTrayIconId) {
        return 0;
    }
    switch (mouseMessage) {
    case WM_LBUTTONUP:
        OnTrayLeftButtonUp();
        break;
    case WM_LBUTTONDBLCLK:
        OnTrayDoubleClick();
        break;
    case WM_RBUTTONUP:
        ShowTrayMenu(window);
        break;
    case WM_MBUTTONUP:
        ApplyKeywords();
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_app.TaskbarCreatedMessage != 0 && message == g_app.TaskbarCreatedMessage) {
        return OnTaskbarCreated(window);
    }
    switch (message) {
    case WM_CREATE:
        return OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    case WM_DESTROY:
        return OnDestroy();
    case WM_COMMAND:
        DispatchCommand(window, LOWORD(wParam));
        return 0;
    case WM_APP:
        return OnTrayNotify(window, wParam, lParam);
    case WM_QUERYENDSESSION:
        return OnQueryEndSession();
    case WM_ENDSESSION:
        return OnEndSession(window, wParam);
    case kSingleClickRestoreMessage:
        RestoreAll();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

ATOM RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_LOWPANE), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    windowClass.hCursor = static_cast<HCURSOR>(
        LoadImageW(nullptr, MAKEINTRESOURCEW(32512), IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = LOWPANE_MAIN_WINDOW_CLASS;
    return RegisterClassW(&windowClass);
}

HWND CreateMainWindow(HINSTANCE instance)
{
    // Never shown: it exists to own the tray icon, menus and dialogs.
    return CreateWindowExW(0, LOWPANE_MAIN_WINDOW_CLASS, LOWPANE_TEXT_MAIN_WINDOW_TITLE, WS_OVERLAPPED,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance,
                           nullptr);
}
