#include "app/main_window.h"

#include <shellapi.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/commands.h"
#include "app/pin_hotkey.h"
#include "app/session_end.h"
#include "app/tray_icon.h"
#include "app/tray_menu.h"
#include "keywords/apply_keywords.h"
#include "keywords/auto_apply.h"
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

// Set once the window is on its way out.
static bool s_destroying = false;

// The steps of creation show message boxes and wait for other programs,
// and the user may end the program from the tray meanwhile.
static bool StillOpen(HWND window)
{
    return !g_app.Closing && IsWindow(window);
}

static LRESULT OnCreate(HWND window, const CREATESTRUCTW* create)
{
    s_destroying = false;
    CheckDotNetAtStartup(window);
    if (!StillOpen(window)) {
        return 0;
    }
    g_app.TaskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    g_app.Instance = create->hInstance;
    g_app.TrayClicks.mainWindow = window;
    g_app.TrayClicks.singleClickAction = SingleClickAction;

    if (!AddTrayIcon(window)) {
        if (StillOpen(window)) {
            FailTray(window, LOWPANE_TEXT_TRAY_ADD_FAILED);
        }
        return 0;
    }
    if (!StillOpen(window)) {
        return 0;
    }
    AskToBeToldFirstAtSessionEnd();
    // Windows a killed or crashed Lowpane left pinned come back into the
    // table before any keyword can pin them again.
    StartPinnedRecord();
    const int apply = ParseCommandLine();
    if (!StillOpen(window)) {
        return 0;
    }
    if (apply != 0 || g_app.Settings.APPLY_AT_STARTUP != 0) {
        ApplyKeywords();
    }
    if (!StillOpen(window)) {
        return 0;
    }
    SyncAutoApply(window);
    StartPinHotkey(window);
    return 0;
}

static LRESULT OnClose(HWND window)
{
    // A second close while the first one is giving windows back waits for it.
    if (s_destroying) {
        return 0;
    }
    g_app.Closing = 1;
    s_destroying = true;
    DestroyWindow(window);
    return 0;
}

// The table itself is freed once the message loop has ended: a walk over
// it may still be running further up the stack.
static LRESULT OnDestroy()
{
    g_app.Closing = 1;
    s_destroying = true;
    StopAutoApply();
    StopPinHotkey();
    UnregisterAll();
    // Holds what could not be given back, or nothing at all.
    WritePinnedRecord();
    Shell_NotifyIconW(NIM_DELETE, &g_app.TrayIconData);
    PostQuitMessage(0);
    return 0;
}

static LRESULT OnTaskbarCreated(HWND window)
{
    RestoreTrayIcon(window);
    if (g_app.Closing) {
        return 0;
    }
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
    case WM_CLOSE:
        return OnClose(window);
    case WM_DESTROY:
        return OnDestroy();
    case WM_COMMAND:
        // Once closing, nothing more is carried out.
        if (!g_app.Closing) {
            DispatchCommand(window, LOWORD(wParam));
        }
        return 0;
    case WM_APP:
        return g_app.Closing ? 0 : OnTrayNotify(window, wParam, lParam);
    case WM_TIMER:
        OnAutoApplyTimer(window, wParam);
        return 0;
    case WM_HOTKEY:
        OnPinHotkey(wParam);
        return 0;
    case WM_QUERYENDSESSION:
        return OnQueryEndSession();
    case WM_ENDSESSION:
        return OnEndSession(window, wParam);
    case kSingleClickRestoreMessage:
        if (!g_app.Closing) {
            RestoreAll();
        }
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
