// The virtual-desktop companion, one process per pinned window.
#pragma once

#include <stddef.h>
#include <windows.h>

HWND FindCompanionWindow(HWND pinnedWindow);
void LaunchCompanion(HWND pinnedWindow);
void CloseCompanion(HWND pinnedWindow);
// <program folder>virtual_desktop\virtual_desktop.exe once the first
// companion was asked for; empty before.
const wchar_t* CompanionPath();
// Forgets the path (tests).
void ResetCompanions();

// The companion's command line: its path, the pinned window's handle and
// process id as unsigned decimals, and the title quoted so that the usual
// argument parser gives it back unchanged, each in quotation marks. A title
// whose quoted form does not fit in `capacity` characters (terminator
// included) is cut to its longest prefix that fits. False, with an empty
// buffer, when not even an empty title fits.
bool BuildCompanionCommandLine(const wchar_t* companionPath, HWND pinnedWindow, DWORD processId,
                               const wchar_t* title, wchar_t* commandLine, size_t capacity);
