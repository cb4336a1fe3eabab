#include "app/tray_icon.h"

#include <shellapi.h>

#include <wchar.h>

#include "app/app_texts.h"
#include "pinning/desktop_restart.h"
#include "pinning/registered_windows.h"
#include "resources/resource_ids.h"

NotifyIconProc g_notifyIcon = Shell_NotifyIconW;

// Each title of the balloon is cut to this, so the count of the rest fits.
constexpr int kClosedTitleChars = 40;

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
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = LoadTrayIcon(mainWindow);
    GetWindowTextW(mainWindow, data.szTip, ARRAYSIZE(data.szTip));
}

BOOL AddTrayIcon(HWND mainWindow)
{
    FillTrayIconData(mainWindow);
    return g_notifyIcon(NIM_ADD, &g_app.TrayIconData);
}

static void ShowWaitingBalloon()
{
    if (g_app.TrayBalloonText[0] == L'\0') {
        return;
    }
    NOTIFYICONDATAW balloon = g_app.TrayIconData;
    balloon.uFlags = NIF_INFO;
    wcsncpy_s(balloon.szInfo, g_app.TrayBalloonText, _TRUNCATE);
    wcsncpy_s(balloon.szInfoTitle, g_app.TrayBalloonTitle ? g_app.TrayBalloonTitle : LOWPANE_TEXT_CAPTION,
              _TRUNCATE);
    balloon.dwInfoFlags = NIIF_WARNING;
    // A shell that has just started knows no icon until its TaskbarCreated
    // has put ours back: the text waits for that.
    if (g_notifyIcon(NIM_MODIFY, &balloon)) {
        g_app.TrayBalloonText[0] = L'\0';
    }
}

void ShowTrayBalloon(const wchar_t* title, const wchar_t* text)
{
    NOTIFYICONDATAW balloon = g_app.TrayIconData;
    balloon.uFlags = NIF_INFO;
    wcsncpy_s(balloon.szInfo, text, _TRUNCATE);
    wcsncpy_s(balloon.szInfoTitle, title, _TRUNCATE);
    balloon.dwInfoFlags = NIIF_WARNING;
    g_notifyIcon(NIM_MODIFY, &balloon);
}

static bool PutTrayIconBack(HWND mainWindow)
{
    if (AddTrayIcon(mainWindow)) {
        return true;
    }
    // Still there (the broadcast came from another program): keep it.
    if (g_notifyIcon(NIM_MODIFY, &g_app.TrayIconData)) {
        return true;
    }
    g_notifyIcon(NIM_DELETE, &g_app.TrayIconData);
    return g_notifyIcon(NIM_ADD, &g_app.TrayIconData) != FALSE;
}

static void CALLBACK TryTrayIconAgain(HWND mainWindow, UINT, UINT_PTR, DWORD)
{
    if (PutTrayIconBack(mainWindow)) {
        KillTimer(mainWindow, kTrayRestoreTimer);
        g_app.TrayRestoreStarted = 0;
        ShowWaitingBalloon();
        return;
    }
    if (static_cast<DWORD>(GetTickCount() - g_app.TrayRestoreStarted) < kTrayRestoreGiveUpAfter) {
        return;
    }
    KillTimer(mainWindow, kTrayRestoreTimer);
    g_app.TrayRestoreStarted = 0;
    MessageBoxW(mainWindow, LOWPANE_TEXT_TRAY_RESTORE_FAILED, LOWPANE_TEXT_CAPTION, MB_ICONERROR);
    // Ends through the normal path: WM_CLOSE, WM_DESTROY, WM_QUIT.
    PostMessageW(mainWindow, WM_CLOSE, 0, 0);
}

void RestoreTrayIcon(HWND mainWindow)
{
    // A second broadcast while the timer runs: the timer goes on.
    if (g_app.TrayRestoreStarted != 0) {
        return;
    }
    if (PutTrayIconBack(mainWindow)) {
        ShowWaitingBalloon();
        return;
    }
    // 0 means "not retrying"; a tick of exactly 0 is taken as 1.
    g_app.TrayRestoreStarted = GetTickCount() | 1;
    SetTimer(mainWindow, kTrayRestoreTimer, kTrayRestoreInterval, TryTrayIconAgain);
}

void FormatClosedWithDesktop(const ClosedWithDesktop& closed, wchar_t* text, int capacity)
{
    if (capacity <= 0) {
        return;
    }
    text[0] = L'\0';
    if (closed.count <= 0) {
        return;
    }
    size_t used = 0;
    const size_t room = static_cast<size_t>(capacity);
    auto append = [&](int written) {
        if (written > 0) {
            used += static_cast<size_t>(written);
        } else {
            // Cut at the end of the buffer: what fits stays.
            used = wcslen(text);
        }
    };
    append(_snwprintf_s(text, room, _TRUNCATE, LOWPANE_TEXT_CLOSED_WITH_DESKTOP, closed.count));
    int listed = 0;
    for (int i = 0; i < closed.count && i < kClosedTitlesShown && used + 1 < room; ++i) {
        wchar_t title[kClosedTitleChars + 1];
        wcsncpy_s(title, closed.titles[i][0] != L'\0' ? closed.titles[i] : LOWPANE_TEXT_CLOSED_UNTITLED, _TRUNCATE);
        append(_snwprintf_s(text + used, room - used, _TRUNCATE, LOWPANE_TEXT_CLOSED_TITLE_LINE, title));
        ++listed;
    }
    if (closed.count > listed && used + 1 < room) {
        append(_snwprintf_s(text + used, room - used, _TRUNCATE, LOWPANE_TEXT_CLOSED_MORE, closed.count - listed));
    }
}

void TellClosedWithDesktop(const ClosedWithDesktop& closed)
{
    FormatClosedWithDesktop(closed, g_app.TrayBalloonText, ARRAYSIZE(g_app.TrayBalloonText));
    g_app.TrayBalloonTitle = LOWPANE_TEXT_CLOSED_WITH_DESKTOP_TITLE;
    // While the icon is being put back, the timer shows it once it is.
    if (g_app.TrayRestoreStarted == 0) {
        ShowWaitingBalloon();
    }
}

void TellShellCrashLoop(int givenBack)
{
    _snwprintf_s(g_app.TrayBalloonText, ARRAYSIZE(g_app.TrayBalloonText), _TRUNCATE, LOWPANE_TEXT_SHELL_CRASH_LOOP,
                 givenBack);
    g_app.TrayBalloonTitle = LOWPANE_TEXT_SHELL_CRASH_LOOP_TITLE;
    // The shell that just came up is putting the icon back first.
    if (g_app.TrayRestoreStarted == 0) {
        ShowWaitingBalloon();
    }
}

void TellRecordUnwritable(const wchar_t* path)
{
    if (g_app.RecordTroubleTold) {
        return;
    }
    g_app.RecordTroubleTold = true;
    // The path is an argument, never part of the format.
    _snwprintf_s(g_app.TrayBalloonText, ARRAYSIZE(g_app.TrayBalloonText), _TRUNCATE, LOWPANE_TEXT_RECORD_UNWRITABLE,
                 path);
    g_app.TrayBalloonTitle = LOWPANE_TEXT_RECORD_UNWRITABLE_TITLE;
    if (g_app.TrayRestoreStarted == 0) {
        ShowWaitingBalloon();
    }
}

bool IsAcceptedSingleClick(DWORD now, DWORD lastSingleClick, DWORD doubleClickTime)
{
    return static_cast<DWORD>(now - lastSingleClick) > doubleClickTime;
}

bool DoubleClickCameWithin(DWORD now, DWORD lastDoubleClick, DWORD doubleClickTime)
{
    return static_cast<DWORD>(now - lastDoubleClick) <= doubleClickTime;
}

namespace {

void CALLBACK OnSingleClickTimer(HWND mainWindow, UINT, UINT_PTR timerId, DWORD)
{
    TrayClickState& clicks = g_app.TrayClicks;
    KillTimer(mainWindow, timerId);
    clicks.singleClickPending = false;
    // Once closing, nothing more is carried out.
    if (ProgramIsClosing() || (mainWindow && !IsWindow(mainWindow))) {
        return;
    }
    if (DoubleClickCameWithin(GetTickCount(), clicks.lastDoubleClick, GetDoubleClickTime())) {
        return;
    }
    if (clicks.singleClickAction) {
        clicks.singleClickAction();
    } else {
        RestoreAll();
    }
}

}  // namespace

void OnTrayLeftButtonUp()
{
    TrayClickState& clicks = g_app.TrayClicks;
    if (!IsAcceptedSingleClick(GetTickCount(), clicks.lastSingleClick, GetDoubleClickTime())) {
        // The second button-up of a double click.
        return;
    }
    clicks.lastSingleClick = GetTickCount();
    // On the main thread, so the restore reads the table where it is changed.
    clicks.singleClickPending =
        SetTimer(clicks.mainWindow, kSingleClickTimer, GetDoubleClickTime(), OnSingleClickTimer) != 0;
}

void OnTrayDoubleClick()
{
    TrayClickState& clicks = g_app.TrayClicks;
    clicks.lastDoubleClick = GetTickCount();
    if (clicks.singleClickPending && clicks.mainWindow) {
        KillTimer(clicks.mainWindow, kSingleClickTimer);
        clicks.singleClickPending = false;
    }
    MinimizeAll();
}
