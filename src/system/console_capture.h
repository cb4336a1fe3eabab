// Runs a console command hidden and captures what it prints.
#pragma once

#include <windows.h>

// Runs commandLine (fewer than 260 characters) in the system folder, with
// its standard output and standard error in one pipe of which it hands
// down only the write end, waits until it has ended and leaves the first
// `capacity` bytes of its output in `output`, followed by zeros. `output`
// must hold capacity + 2 bytes. True when the command ran and printed at
// least one byte; on false the buffer must not be used.
bool RunAndCapture(const wchar_t* commandLine, void* output, DWORD capacity);
