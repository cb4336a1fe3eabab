// The .NET 6 desktop runtime that the companion needs, and the start-up notice.
#pragma once

#include <windows.h>

bool IsDotNet6Installed();
void CheckDotNetAtStartup(HWND mainWindow);

// True when a line of the runtime listing (8-bit text, ending at its
// terminator) names WindowsDesktop with a first number of 6 after it.
bool ListingHasDotNet6(const char* listing);
