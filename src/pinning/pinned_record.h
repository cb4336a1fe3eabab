// A file beside the settings file that lists the pinned windows, so that a
// crash or a kill of Lowpane loses none of them: the next start takes them
// back and gives them back at its exit. This file reads and writes lines;
// the table decides what to do with them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "pinning/pinning_state.h"

// <program folder><user>_lowpane_pinned.txt, or empty when the program
// folder is unknown (then no record is kept). Each rewrite decides again
// which file it writes: that one while this is the only Lowpane running
// from the folder, else <user>_lowpane_pinned_<pid>.txt.
void FindPinnedRecordPath();

// The file the last rewrite chose; empty when no record is kept.
const wchar_t* PinnedRecordPath();
// Another file (tests); empty: no record is kept.
void UsePinnedRecordPath(const wchar_t* path);
// The last rewrite failed: the last good record stays.
bool PinnedRecordUnwritable();
// Forgets the path and how the last write went (tests).
void ResetPinnedRecord();

// Rewrites the record with these entries, replacing the old file in one
// step; removes it when there are none. A reader that holds the file for
// a few milliseconds is waited out. When it still fails the old file stays,
// PinnedRecordUnwritable() is true and the program is told (a notice); the
// next rewrite, or the next retry (RetryUnwritableRecord), tries again.
void WritePinnedRecordLines(const RegisteredWindow* entries, int count);

// What the records of earlier runs name that is still pinned.
struct RecordedWindows {
    std::vector<RegisteredWindow> windows;
    // Recorded windows left top-level but still layered against their
    // recorded styles (a kill, or a give-back that could not end), and those
    // recorded as top-level for a while (waiting for the shell).
    std::vector<RegisteredWindow> cutShort;
    std::vector<std::wstring> takenRecords;  // records of Lowpanes that are gone
};

// Each recorded window that still exists, belongs to the recorded process
// (same id, same start), has the recorded class, is no window of the shell's
// process and is still a child of a desktop host that another process
// made, with its recorded styles and placement. A record written before the
// last start of Windows names nothing. While the shared record's writer still runs, its windows are
// left to it and this Lowpane keeps its own record,
// <user>_lowpane_pinned_<pid>.txt; such records of Lowpanes that are gone
// are read too.
RecordedWindows FindRecordedWindows();
// Removes the records whose windows are now in this one's (or that named
// nothing still pinned).
void ForgetTakenRecords(const RecordedWindows& found, bool nothingPinned);

// Start-up take-back, one Lowpane of this folder and user at a time, so two
// that start at once never both adopt one window. Null when it could not
// be had (then the take-back goes on all the same).
HANDLE LockRecordsOfThisFolder();
void UnlockRecords(HANDLE lock);

// The title the window had when the record was last written; false when
// the record does not hold it.
bool RecordedTitleOf(HWND window, DWORD processId, wchar_t* title, int capacity);
