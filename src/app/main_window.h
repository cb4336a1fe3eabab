// The hidden main window: owner of the tray icon, the menu and the dialogs.
#pragma once

#include <windows.h>

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the "LOWPANE_MAIN" class; 0 on failure.
ATOM RegisterMainWindowClass(HINSTANCE instance);

// Creates the hidden main window (its WM_CREATE runs inside); null on
// failure. The start-up steps follow from the message WM_CREATE posts.
HWND CreateMainWindow(HINSTANCE instance);
