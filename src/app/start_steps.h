// The steps of the start that may show a box or wait for other programs:
// they run once the main window exists, from the message its creation posts.
#pragma once

#include <windows.h>

#include "system/system_state.h"

// Handles "/change n" and "/apply n" of the process command line; 1 when
// "/apply" was handled.
int ParseCommandLine();

// The same for an explicit command line (the process's own is read by
// ParseCommandLine).
int ParseCommandLineText(const wchar_t* commandLine);

// At start, before any window is pinned: fixes the record's path, lets an
// unhandled exception give back what it can, and takes back every recorded
// window that is still pinned (the record is then rewritten).
void StartPinnedRecord();

// The .NET notice, the record's take-back, the command line, keywords at
// start and automatic pinning, in that order, decided with the settings as
// they were loaded; the tray failure box instead when the icon could not be
// added. The user may end the program from the tray during any of them.
void RunStartSteps(HWND mainWindow, bool trayIconAdded, const AppSettings& settingsAtStart);

// Hands the pinning room the program's folder, the user and the options
// it acts on (at start, and whenever one of those options changes).
void HandPinningItsSetUp();
