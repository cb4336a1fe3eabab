// Process start-up: single-instance guard, the main window, message loop.
#pragma once

#include <windows.h>

// True when another instance holds the name, or the mutex could not be made.
bool AcquireInstanceMutex(HANDLE* mutex);

// The body of the entry function; returns the process exit code.
int RunLowpane(HINSTANCE instance);
