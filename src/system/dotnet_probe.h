// The .NET 6 desktop runtime that the companion needs, and its notice.
#pragma once

#include <windows.h>

bool IsDotNet6Installed();
// At a start: the notice, when virtual-desktop support is on and the
// runtime is missing.
void CheckDotNetAtStartup(HWND mainWindow);
// Just after virtual-desktop support was switched on: the probe runs on a
// worker, which posts `doneMessage` to `mainWindow` with wParam 1 when the
// runtime was found, 0 when not. Nothing starts while the notice is off or
// a probe is still running.
void StartDotNetCheck(HWND mainWindow, UINT doneMessage);
// That message on the main thread: the notice, if it is still wanted.
void FinishDotNetCheck(HWND mainWindow, bool installed);
// No probe counts as running any more (tests).
void ForgetDotNetCheck();

// True when a line of the runtime listing (8-bit text, ending at its
// terminator) names WindowsDesktop with a first number of 6 after it.
bool ListingHasDotNet6(const char* listing);
