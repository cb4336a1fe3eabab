// The notification-area icon and the telling of single from double clicks.
#pragma once

#include <windows.h>

#include "app/app_state.h"
#include "app/main_window_ids.h"

// Fills the tray icon data of AppState for the main window and adds the icon.
BOOL AddTrayIcon(HWND mainWindow);
void FillTrayIconData(HWND mainWindow);

// After "TaskbarCreated", which any program may broadcast: the icon may
// still be there, so adding fails; then the icon is changed in place, or
// deleted and added. While that fails it is tried again for a few seconds
// (by a timer, the main thread goes on) before the failure box.
void RestoreTrayIcon(HWND mainWindow);
constexpr UINT kTrayRestoreInterval = 500;     // milliseconds between tries
constexpr DWORD kTrayRestoreGiveUpAfter = 5000;

// Tells in a balloon of the icon how many pinned windows were closed with
// the desktop, and the first few titles; shown as soon as the icon is back.
// Nothing when none was closed.
struct ClosedWithDesktop;
void TellClosedWithDesktop(const ClosedWithDesktop& closed);
// The text of that balloon.
void FormatClosedWithDesktop(const ClosedWithDesktop& closed, wchar_t* text, int capacity);

// Tells in a balloon that the shell kept restarting and `givenBack` pinned
// windows were given back; shown as soon as the icon is back.
void TellShellCrashLoop(int givenBack);

// Tells in a balloon, once per run, that the record of the pinned windows
// at `path` cannot be written (the pinning room's notice of it).
void TellRecordUnwritable(const wchar_t* path);
// A warning balloon of the icon.
void ShowTrayBalloon(const wchar_t* title, const wchar_t* text);

// Every call to the notification area goes through this (tests swap in a recorder).
typedef BOOL(WINAPI* NotifyIconProc)(DWORD message, PNOTIFYICONDATAW data);
extern NotifyIconProc g_notifyIcon;

// WM_LBUTTONUP: starts the one-shot single-click timer unless this
// button-up follows the last accepted one within the double-click time.
// Once the double-click time has passed without a double click, the timer
// restores every pinned window, on the main thread.
void OnTrayLeftButtonUp();
// WM_LBUTTONDBLCLK: notes the time, cancels the pending restore and
// minimizes every pinned window.
void OnTrayDoubleClick();

// The two tick comparisons, in unsigned 32-bit arithmetic so they keep
// working when the tick counter wraps.
bool IsAcceptedSingleClick(DWORD now, DWORD lastSingleClick, DWORD doubleClickTime);
bool DoubleClickCameWithin(DWORD now, DWORD lastDoubleClick, DWORD doubleClickTime);
