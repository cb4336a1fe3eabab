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
// step; removes it when there are none. The main thread tries once and
// never waits: when a reader holds the file (a virus scanner, a backup),
// the record's writer thread takes the rewrite over, waits the reader out
// for a few milliseconds and reports to the window given below. When the
// write fails the old file stays, PinnedRecordUnwritable() is true and the
// program is told (a notice); the next rewrite, or the next retry
// (RetryUnwritableRecord), tries again.
void WritePinnedRecordLines(const RegisteredWindow* entries, int count);
// The writer thread posts `message` to `window` when it has nothing left;
// the window then calls FinishPinnedRecordWrite.
void ReportPinnedRecordWritesTo(HWND window, UINT message);
void FinishPinnedRecordWrite();
// The writer thread still has a rewrite.
bool PinnedRecordWriteUnderWay();
// Waits at most `timeout` for the writer thread (the exit, tests), then
// takes what it found; false when it still tries.
bool WaitForPinnedRecordWriter(DWORD timeout);
// What the exit gives it: a reader that holds on keeps the last good record.
constexpr DWORD kRecordWriterExitWait = 250;
// Rewrites asked for since the last reset (tests).
extern int g_pinnedRecordRewrites;

// What the records of earlier runs name that is still pinned.
struct RecordedWindows {
    std::vector<RegisteredWindow> windows;
    // Recorded windows an attach left layered with no layered attributes
    // against their recorded styles (a kill on the way), top-level or under
    // the desktop host, unseen on Windows; and windows left top-level but
    // still layered by a give-back whose program stopped answering; and
    // those recorded as top-level for a while (waiting for the shell).
    // They are given back.
    std::vector<RegisteredWindow> cutShort;
    std::vector<std::wstring> takenRecords;  // records of Lowpanes that are gone
};

// Each recorded window that still exists, belongs to the recorded process
// (same id, same start), has the recorded class, is no window of the shell's
// process and carries Lowpane's traces: a child of a desktop host that
// another process made, layered with the attributes Lowpane sets. It comes
// with its recorded styles, less WS_DISABLED and WS_CHILD, and placement,
// moved onto the nearest monitor's work area when it is on none. A record written before the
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
