// The steps of the start that may show a box or wait for other programs:
// they run once the main window exists, from the message its creation posts.
#pragma once

#include <windows.h>

// Handles "/change n" and "/apply n" of the process command line; 1 when
// "/apply" was handled.
int ParseCommandLine();

// The same for an explicit command line (the process's own is read by
// ParseCommandLine).
int ParseCommandLineText(const wchar_t* commandLine);

// A record that cannot be written is told in a balloon of the tray icon,
// once per run.
void WatchPinnedRecordWrites();

// At start, before any window is pinned: fixes the record's path, lets an
// unhandled exception give back what it can, and takes back every recorded
// window that is still pinned (the record is then rewritten).
void StartPinnedRecord();

// The .NET notice, the record's take-back, the command line, keywords at
// start and automatic pinning, in that order; the tray failure box instead
// when the icon could not be added. The user may end the program from the
// tray during any of them.
void RunStartSteps(HWND mainWindow, bool trayIconAdded);
