// The program file behind a window, read once per process.
#pragma once

#include <windows.h>

#include <stddef.h>

constexpr int kProgramPathCapacity = 1024;

// The full path of the program that owns the window (for the frame of a
// store app, the program of its core window), or false when its process
// cannot be opened or read. Kept per process while it runs (its handle is
// held), so a process id used again is read again.
bool ProgramPathOfWindow(HWND window, wchar_t* path, size_t capacity);

// How an open process's program is read (tests swap in one that fails).
typedef bool (*ReadProgramPathProc)(HANDLE process, wchar_t* path, DWORD* length);
bool ReadProgramPathOfProcess(HANDLE process, wchar_t* path, DWORD* length);
extern ReadProgramPathProc g_readProgramPath;
// Forgets every program read (tests; a swap of the reader above).
void ForgetProgramPaths();
