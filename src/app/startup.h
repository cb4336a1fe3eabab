// Process start-up: single-instance guard, command line, message loop.
#pragma once

#include <windows.h>

// True when another instance holds the name, or the mutex could not be made.
bool AcquireInstanceMutex(HANDLE* mutex);

// Handles "/change n" and "/apply n" of the process command line; 1 when
// "/apply" was handled.
int ParseCommandLine();

// The same for an explicit command line (the process's own is read by
// ParseCommandLine).
int ParseCommandLineText(const wchar_t* commandLine);

// The body of the entry function; returns the process exit code.
int RunLowpane(HINSTANCE instance);
