// A file beside the settings file that lists the pinned windows, so that a
// crash or a kill of Lowpane loses none of them: the next start takes them
// back and gives them back at its exit.
#pragma once

#include <windows.h>

#include "app/app_state.h"

// At start, before any window is pinned: fixes the record's path, lets an
// unhandled exception give back what it can, and takes back every recorded
// window that is still pinned (the record is then rewritten).
void StartPinnedRecord();

// <program folder><user>_lowpane_pinned.txt, or empty when the program
// folder is unknown (then no record is kept).
void FindPinnedRecordPath();

// Rewrites the record from the table, replacing the old file in one step;
// removes it when the table is empty.
void WritePinnedRecord();

// Adds to the table each recorded window that still exists, belongs to the
// recorded process and is still a child of a desktop host, with its
// recorded styles and placement. Every other line is left out of the next
// record. While the record's writer still runs, its windows are left to it
// and this Lowpane keeps its own record, <user>_lowpane_pinned_<pid>.txt;
// such records of Lowpanes that are gone are taken back too, then removed.
void TakeBackRecordedWindows();

// The title the window had when the record was last written; false when
// the record does not hold it.
bool RecordedTitleOf(HWND window, DWORD processId, wchar_t* title, int capacity);

// The filter an unhandled exception runs: gives back the pinned windows
// that answer; the record covers the rest.
LONG WINAPI GiveBackPinnedWindowsOnCrash(EXCEPTION_POINTERS* exception);
