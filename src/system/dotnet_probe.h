// The .NET 6 desktop runtime that the companion needs, and the start-up notice.
#pragma once

#include <windows.h>

bool IsDotNet6Installed();
void CheckDotNetAtStartup(HWND mainWindow);
