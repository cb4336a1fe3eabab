#include "app/main_window.h"

#include <shellapi.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/command_ids.h"
#include "app/commands.h"
#include "app/lift_hotkey.h"
#include "app/main_window_ids.h"
#include "app/pin_hotkey.h"
#include "app/pin_notices.h"
#include "app/session_end.h"
#include "app/start_steps.h"
#include "app/tray_icon.h"
#include "app/tray_menu.h"
#include "keywords/apply_keywords.h"
#include "keywords/auto_apply.h"
#include "pinning/desktop_follow.h"
#include "pinning/foreign_calls.h"
#include "pinning/lift.h"
#include "pinning/pinned_record.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"
#include "pinning/shell_watch.h"
#include "resources/resource_ids.h"
#include "system/dotnet_probe.h"
#include "system/settings.h"

// Creation only: nothing here shows a box or waits for another program.
static LRESULT OnCreate(HWND window, const CREATESTRUCTW* create)
{
    g_app.Destroying = false;
    g_app.StartStepsDone = false;
    g_app.SettingsAtStart = System().Settings;
    g_app.TaskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    g_app.Instance = create->hInstance;
    g_app.TrayClicks.mainWindow = window;
    TakePinningNotices(window);
    ReportForeignJobsTo(window, kForeignJobDoneMessage);
    ReportPinnedRecordWritesTo(window, kRecordWrittenMessage);
    const bool iconAdded = AddTrayIcon(window) != FALSE;
    SetTimer(window, kReleaseRetryTimer, kReleaseRetryInterval, nullptr);
    if (iconAdded) {
        StartPinHotkey(window);
        StartLiftHotkey(window);
    }
    SetTimer(window, kDesktopCheckTimer, kDesktopCheckInterval, nullptr);
    StartWatchingDesktop(window, kDesktopChangedMessage);
    StartShellWatch(window, kShellAnswerMessage);
    PostMessageW(window, kStartUpMessage, iconAdded ? 1 : 0, 0);
    return 0;
}

static LRESULT OnClose(HWND window)
{
    // A second close while the first one is giving windows back waits for it.
    if (g_app.Destroying) {
        return 0;
    }
    MarkProgramClosing();
    g_app.Destroying = true;
    g_app.ExitBeganAt = GetTickCount();
    DestroyWindow(window);
    return 0;
}

// The table itself is freed once the message loop has ended: a walk over
// it may still be running further up the stack.
static LRESULT OnDestroy()
{
    MarkProgramClosing();
    g_app.Destroying = true;
    if (g_app.ExitBeganAt == 0) {
        g_app.ExitBeganAt = GetTickCount();
    }
    StopAutoApply();
    StopPinHotkey();
    StopLiftHotkey();
    KillTimer(g_app.TrayClicks.mainWindow, kDesktopCheckTimer);
    StopWatchingDesktop();
    StopShellWatch();
    UnregisterAll();
    // Holds what could not be given back, or nothing at all.
    WritePinnedRecord();
    // A reader that holds on keeps the last good record.
    WaitForPinnedRecordWriter(kRecordWriterExitWait);
    Shell_NotifyIconW(NIM_DELETE, &g_app.TrayIconData);
    PostQuitMessage(0);
    return 0;
}

static void HandleTaskbarCreated(HWND window)
{
    RestoreTrayIcon(window);
    if (ProgramIsClosing()) {
        return;
    }
    // When Explorer really restarted, the windows under its desktop are
    // gone: the stock-taking tells of them. The same shell (a display
    // change) moves no window.
    TakeStockIfShellChanged();
}

static void HandleTaskbarCreatedOnce(HWND window)
{
    KillTimer(window, kTaskbarCreatedTimer);
    g_app.TaskbarCreatedAgain = false;
    g_app.TaskbarCreatedHandling = true;
    HandleTaskbarCreated(window);
    g_app.TaskbarCreatedHandling = false;
}

// True for one that comes within kTaskbarCreatedSettle of the last, or
// while one is handled: it is handled once the burst is over. Each pushes
// the timer back; a timer's message comes only when no posted message
// waits, so a flood never reaches it before its end.
static bool NoteTaskbarCreatedInBurst(HWND window)
{
    const DWORD now = GetTickCount();
    const bool inBurst = g_app.TaskbarCreatedHandling ||
                         (g_app.TaskbarCreatedAt != 0 && now - g_app.TaskbarCreatedAt < kTaskbarCreatedSettle);
    g_app.TaskbarCreatedAt = now != 0 ? now : 1;
    if (inBurst) {
        g_app.TaskbarCreatedAgain = true;
        SetTimer(window, kTaskbarCreatedTimer, kTaskbarCreatedSettle, nullptr);
    }
    return inBurst;
}

static void OnTaskbarCreatedSettled(HWND window)
{
    if (g_app.TaskbarCreatedHandling) {
        return;  // the timer comes again
    }
    KillTimer(window, kTaskbarCreatedTimer);
    if (g_app.TaskbarCreatedAgain) {
        HandleTaskbarCreatedOnce(window);
    }
}

static LRESULT OnTaskbarCreated(HWND window)
{
    if (!NoteTaskbarCreatedInBurst(window)) {
        HandleTaskbarCreatedOnce(window);
    }
    return 0;
}

// The timer's check and the event hook's: nothing moves while a menu or a
// keyword pass is open, the next tick tries again.
static void OnDesktopCheck()
{
    if (PinningMustWait()) {
        return;
    }
    WatchShell();
    CheckDesktopHost();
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
        ApplyKeywords(System().Settings.NO_TITLE != 0);
        break;
    default:
        break;
    }
    return 0;
}

static void OnTimer(HWND window, WPARAM timerId)
{
    switch (timerId) {
    case kReleaseRetryTimer:
        RetryWantedReleases();
        CheckLiftedWindow();
        break;
    case kDesktopCheckTimer:
        OnDesktopCheck();
        RetryUnwritableRecord();
        break;
    case kPinningNoticeTimer:
        OnPinningNoticeTimer(window);
        break;
    case kTaskbarCreatedTimer:
        OnTaskbarCreatedSettled(window);
        break;
    case kSessionEndWaitTimer:
        OnSessionEndWaitOver(window);
        break;
    default:
        OnAutoApplyTimer(window, timerId);
        break;
    }
}

// A command, the middle click that applies keywords and the hotkey would
// pin or release before the start has taken back the record's windows.
// The exit is carried out at once: the user may end the program during
// any step of the start.
static bool WaitsForTheStart(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_app.StartStepsDone) {
        return false;
    }
    switch (message) {
    case WM_COMMAND:
        return LOWORD(wParam) != kCmdExit;
    case WM_HOTKEY:
        return true;
    case kTrayCallbackMessage:
        return lParam == WM_MBUTTONUP;
    default:
        return false;
    }
}

static void OnStartUp(HWND window, bool iconAdded)
{
    if (g_app.StartStepsDone) {
        return;
    }
    RunStartSteps(window, iconAdded, g_app.SettingsAtStart);
    g_app.StartStepsDone = true;
    // Taken first: what is carried out may let messages in.
    std::vector<MSG> early;
    early.swap(g_app.CommandsBeforeStart);
    for (const MSG& message : early) {
        MainWndProc(window, message.message, message.wParam, message.lParam);
    }
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_app.TaskbarCreatedMessage != 0 && message == g_app.TaskbarCreatedMessage) {
        return OnTaskbarCreated(window);
    }
    if (WaitsForTheStart(message, wParam, lParam)) {
        if (!ProgramIsClosing()) {
            MSG early = {window, message, wParam, lParam, 0, {}};
            g_app.CommandsBeforeStart.push_back(early);
        }
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        return OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    case WM_CLOSE:
        return OnClose(window);
    case WM_DESTROY:
        return OnDestroy();
    case kStartUpMessage:
        OnStartUp(window, wParam != 0);
        return 0;
    case WM_COMMAND:
        // Once closing, nothing more is carried out.
        if (!ProgramIsClosing()) {
            DispatchCommand(window, LOWORD(wParam));
        }
        return 0;
    case kTrayCallbackMessage:
        return ProgramIsClosing() ? 0 : OnTrayNotify(window, wParam, lParam);
    case kDesktopChangedMessage:
        OnDesktopCheck();
        return 0;
    case kPinningNoticeMessage:
        ShowPinningNotices(window);
        return 0;
    case kShellAnswerMessage:
        OnShellAnswer(wParam, lParam);
        return 0;
    case kForeignJobDoneMessage:
        FinishForeignJob(static_cast<ForeignJobId>(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case kDotNetCheckedMessage:
        if (!ProgramIsClosing()) {
            FinishDotNetCheck(window, wParam != 0);
        }
        return 0;
    case kRecordWrittenMessage:
        FinishPinnedRecordWrite();
        return 0;
    case WM_TIMER:
        OnTimer(window, wParam);
        return 0;
    case WM_HOTKEY:
        if (wParam == kLiftHotkeyId) {
            OnLiftHotkey();
        } else {
            OnPinHotkey(wParam);
        }
        return 0;
    case kLiftCheckMessage:
        CheckLiftedWindow();
        return 0;
    case WM_QUERYENDSESSION:
        return OnQueryEndSession(window);
    case WM_ENDSESSION:
        return OnEndSession(window, wParam);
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
        LoadImageW(nullptr, IDC_ARROW, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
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
