// The hidden main window: owner of the tray icon, the menu and the dialogs.
#pragma once

#include <windows.h>

// Private message by which the single-click thread hands the restore back
// to the main thread, which owns the registered-window table.
constexpr UINT kSingleClickRestoreMessage = WM_APP + 1;

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the "LOWPANE_MAIN" class; 0 on failure.
ATOM RegisterMainWindowClass(HINSTANCE instance);

// Creates the hidden main window (its WM_CREATE runs inside); null on failure.
HWND CreateMainWindow(HINSTANCE instance);
