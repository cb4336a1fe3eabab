// The right-click menu, built afresh every time it opens.
#pragma once

#include <windows.h>

void ShowTrayMenu(HWND mainWindow);

// The whole menu tree; the caller destroys it.
HMENU BuildTrayMenu();
