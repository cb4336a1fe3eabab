// What an unhandled exception does: gives back the pinned windows that
// answer; the record covers the rest, and the finisher
// (finish_giving_back.h) gives them back once they answer.
//
// The give-back runs on a watcher thread of its own (or on the crashed
// thread), while the main thread may be anywhere. It never reads the
// table: it reads the last snapshot the main thread published, a block
// that is never changed once published and is replaced as a whole each
// time the table changes.
#pragma once

#include <windows.h>

#include "pinning/pinning_state.h"

// Main thread: publishes what the give-back needs of these entries
// (handle, saved styles, placement, owner, whether a call on it runs).
// Nothing is published once a crash has begun.
void PublishCrashSnapshot(const RegisteredWindow* entries, int count);

// Installs the filter below for the process.
void InstallCrashGiveBack();
LONG WINAPI GiveBackPinnedWindowsOnCrash(EXCEPTION_POINTERS* exception);

// The give-back itself, from any thread: within `deadline` milliseconds in
// all, each window of the snapshot that is not busy, still belongs to its
// process and answers within `answerTimeout` is given back. The number of
// windows of its process that are left (busy, not answering, not finished).
int GiveBackSnapshotWindows(UINT answerTimeout, DWORD deadline);

// Set once a crash has begun: the record stays as it was, nothing else
// moves.
bool CrashGiveBackRunning();

// Drops the snapshot (tests; never while a crash is under way).
void ResetCrashSnapshot();
