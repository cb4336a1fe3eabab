// Putting one window under the desktop host and giving it back: the
// mechanics only; the table's operations decide when.
#pragma once

#include <windows.h>

#include "pinning/pinning_state.h"

// A Progman or WorkerW window that holds a SHELLDLL_DefView child.
bool IsDesktopHostWindow(HWND window);
// The first Progman or WorkerW window, in enumeration order, that holds a
// SHELLDLL_DefView child; null when there is none.
HWND FindDesktopHost();

// Asked between the steps of an attachment, each of which waits for the
// window's program and lets messages in meanwhile: false stops it there.
typedef bool (*AttachGoOnProc)(HWND window, void* context);
// 1 when the sequence ran (or was stopped by `goOn`), 0 when no parent
// window was found. The window keeps its place on the screen. Waits for the
// window's program: the table runs it on a worker (foreign_calls.h).
int AttachToDesktop(HWND window, AttachGoOnProc goOn = nullptr, void* context = nullptr);
// Top-level again, with its saved styles, placement and show state, and
// topmost again when it was. Waits for the window's program, as above.
void DetachFromDesktop(const RegisteredWindow& entry);
