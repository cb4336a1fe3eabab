// Who a window belongs to: its process (with the time the process started,
// since process ids repeat), its thread and its class. A handle value comes
// back for another program's window once its own is gone.
#pragma once

#include <windows.h>

#include "pinning/desktop_attach.h"
#include "pinning/pinning_state.h"

// The process's start as a FILETIME value; 0 when it cannot be read.
ULONGLONG ProcessStartTime(DWORD processId);

// Fills the entry's process, thread, process start and class from the window.
void NoteOwnerOf(HWND window, RegisteredWindow* entry);

// An entry handed over without its thread, process start or class gets
// them from the window, when the window is in the entry's process.
void CompleteOwnerOf(RegisteredWindow* entry);

// The window still has the process and thread the entry noted.
bool StillBelongsTo(const RegisteredWindow& entry);


// When Windows last started, as a FILETIME value.
ULONGLONG LastStartOfWindows();
ULONGLONG FileTimeNow();
