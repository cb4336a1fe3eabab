// The virtual-desktop companion, one process per pinned window.
#pragma once

#include <windows.h>

HWND FindCompanionWindow(HWND pinnedWindow);
void LaunchCompanion(HWND pinnedWindow);
void CloseCompanion(HWND pinnedWindow);
void SyncCompanions();
