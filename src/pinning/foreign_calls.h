// Calls on another program's window that wait for that program: attaching,
// following the desktop host and giving back. SetWindowPos, SetWindowLongW,
// SetParent, SetWindowPlacement and ShowWindow on a window of another thread are
// carried out by that thread while the caller waits, with no time-out. They
// run here on a worker thread of their own, which the main thread waits
// for only until a deadline; a job that misses it goes on by itself and is
// looked at again later (ForeignJobDone).
//
// What the main thread may still call on another program's window: reading
// (GetWindowLongW, GetWindowTextW of another process, GetWindowRect,
// IsIconic, IsWindowVisible), SendMessageTimeoutW with a time-out (the
// answer check), and the posted ShowWindowAsync and PostMessageW, none of
// which waits for the other program.
#pragma once

#include <windows.h>

#include "pinning/pinning_state.h"

enum class ForeignJobKind {
    Attach,
    Detach,
    Move,  // under another host of the shell, keeping its place on the screen
    Raise  // back above the wallpaper of its host
};

struct ForeignJob {
    ForeignJobKind kind;
    RegisteredWindow entry;  // the window, and for a detach what it gets back
    HWND host;               // where a move or a raise puts it
    volatile LONG stop;      // set by the main thread: an attach stops before its next step
    volatile LONG finished;  // set by the worker as its last step
    int attachResult;        // AttachToDesktop's result
    HANDLE done;             // set by the worker when it has finished
    volatile LONG references;
};

// Starts the job on a worker thread (or, when no thread can be had, runs
// it here and now); null when not even the job's memory could be had.
ForeignJob* StartForeignJob(ForeignJobKind kind, const RegisteredWindow& entry, HWND host = nullptr);
// Waits at most `deadline` milliseconds for the job, handling the messages
// sent to this thread meanwhile (as the calls themselves would), but no
// posted message. True when it has finished.
bool WaitForForeignJob(ForeignJob* job, DWORD deadline);
bool ForeignJobDone(const ForeignJob* job);
// Asks an attach to stop before its next step.
void StopForeignJob(ForeignJob* job);
// A share of the job for whoever keeps it (the table's entry, a wait that
// may let messages in); the worker holds its own until it ends.
void RetainForeignJob(ForeignJob* job);
void ReleaseForeignJob(ForeignJob* job);

// How long one step waits for a program before the window counts as busy.
constexpr DWORD kForeignCallDeadline = 500;

// Every job runs on the calling thread, with no deadline (the benchmark's
// comparison with the way it was).
extern bool g_foreignJobsInline;
