// The about dialog with its link, and the help file.
#pragma once

#include <windows.h>

void OpenHelpFile(HWND mainWindow);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LinkWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
