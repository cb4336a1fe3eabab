// Putting windows under the desktop host and back, and the show commands.
#pragma once

#include <windows.h>

#include "app/app_state.h"

// The first Progman or WorkerW window, in enumeration order, that holds a
// SHELLDLL_DefView child; null when there is none.
HWND FindDesktopHost();
int AttachToDesktop(HWND window);
void DetachFromDesktop(const RegisteredWindow& entry);

void MinimizeAll();
void RestoreAll();
// An index outside the table does nothing.
void ToggleMinimize(int index);
