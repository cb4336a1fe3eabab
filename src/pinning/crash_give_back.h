// What an unhandled exception does: gives back the pinned windows that
// answer; the record covers the rest.
#pragma once

#include <windows.h>

// Installs the filter below for the process.
void InstallCrashGiveBack();
LONG WINAPI GiveBackPinnedWindowsOnCrash(EXCEPTION_POINTERS* exception);
