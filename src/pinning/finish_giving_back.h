// The windows that an exit (or a crash) could not give back are finished
// after it by a small process of the same program file: it has no window,
// no tray icon and writes no settings; it waits for each window's program
// to answer, gives the window back whole, and ends when none is left or
// after kFinishFor, leaving their lines for the next start.
//
// The hand-over: the ending Lowpane has written the record and makes a
// named mutex of its own process id, a handle of which it gives the
// finisher, so that its record counts as a running Lowpane's from before it
// ends until the finisher ends (FinisherRuns). The finisher waits for that
// process to end, takes the record's windows over under the records' lock
// into a record of its own (its process id as the writer, with a mutex of
// that id too) and gives them back. Each window it finishes carries a
// property naming it, so no start pins it anew meanwhile
// (BeingFinishedElsewhere).
#pragma once

#include <windows.h>

// The finisher's switch; what follows it is the ending process's id, in decimal.
#define LOWPANE_FINISH_SWITCH L"--finish-giving-back"

constexpr DWORD kFinishFor = 10 * 60 * 1000;

// Starts the finisher for this process, from this program's file; false
// when it could not be started.
bool StartFinisher();
// The finisher's whole run (its process does nothing else); the exit code.
int FinishGivingBack(DWORD endingProcessId);

// A finisher with this process id still runs.
bool FinisherRuns(DWORD processId);
// A running finisher of another process is giving this window back.
bool BeingFinishedElsewhere(HWND window);
