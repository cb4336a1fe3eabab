// The notification-area icon and the telling of single from double clicks.
#pragma once

#include <windows.h>

#include "app/app_state.h"

constexpr UINT kTrayIconId = 1;

// Fills the tray icon data of AppState for the main window and adds the icon.
BOOL AddTrayIcon(HWND mainWindow);
void FillTrayIconData(HWND mainWindow);

// WM_LBUTTONUP: starts a SingleClickThread unless this button-up follows the
// last accepted one within the double-click time.
void OnTrayLeftButtonUp();
// WM_LBUTTONDBLCLK: notes the time and minimizes every pinned window.
void OnTrayDoubleClick();

DWORD WINAPI SingleClickThread(LPVOID trayClickState);

// Hands the restore back to the main thread (the table is the main thread's).
void SingleClickAction(TrayClickState state);

// The two tick comparisons, in unsigned 32-bit arithmetic so they keep
// working when the tick counter wraps.
bool IsAcceptedSingleClick(DWORD now, DWORD lastSingleClick, DWORD doubleClickTime);
bool DoubleClickCameWithin(DWORD now, DWORD lastDoubleClick, DWORD doubleClickTime);
