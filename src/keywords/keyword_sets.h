// The ten keyword sets: names, the current set, the rename dialog.
#pragma once

#include <windows.h>

// The name of set n from the settings file, or its default name when the
// key is absent; cut to size - 1 characters.
void GetKeywordSetName(int set, wchar_t* name, int size);
void SelectKeywordSet(int set);
INT_PTR CALLBACK RenameSetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
