// Putting windows under the desktop host and back, and the show commands.
#pragma once

#include <windows.h>

#include "app/app_state.h"

// A Progman or WorkerW window that holds a SHELLDLL_DefView child.
bool IsDesktopHostWindow(HWND window);
// The first Progman or WorkerW window, in enumeration order, that holds a
// SHELLDLL_DefView child; null when there is none.
HWND FindDesktopHost();

// Asked between the steps of an attachment, each of which waits for the
// window's program and lets messages in meanwhile: false stops it there.
typedef bool (*AttachGoOnProc)(HWND window);
// 1 when the sequence ran (or was stopped by `goOn`), 0 when no parent
// window was found. The window keeps its place on the screen.
int AttachToDesktop(HWND window, AttachGoOnProc goOn = nullptr);
// Top-level again, with its saved styles, placement and show state, and
// topmost again when it was.
void DetachFromDesktop(const RegisteredWindow& entry);

// The show commands skip a window that does not answer; the next command
// tries it again. They never wait for the window to carry them out.
void MinimizeAll();
void RestoreAll();
// An index outside the table does nothing.
void ToggleMinimize(int index);
