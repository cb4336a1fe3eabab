// Calls on another program's window that wait for that program: attaching,
// following the desktop host and giving back. SetWindowPos, SetWindowLongW,
// SetParent, SetWindowPlacement and ShowWindow on a window of another
// thread are carried out by that thread while the caller waits, with no
// time-out. Each runs here as a job on a worker thread (a bounded number
// of them at once).
//
// Who runs what:
// - The main thread starts, waits for, stops and forgets jobs; every
//   function below but RunDetachWithin is for the main thread only, and
//   it alone keeps the list of jobs.
// - A worker reads only its job's input, fixed when the job starts, makes
//   the calls, writes the job's result, and as its last step posts the
//   job's id to the receiver named at start (ReportForeignJobsTo). The
//   main thread finishes the job there (or earlier, when its wait saw the
//   job end); a worker never touches the table, the record or any room's
//   state.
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
    Raise,         // back above the wallpaper of its host
    LiftForShell,  // top-level where it stands: its host stopped answering
    Lift,          // top-level for a time, in front (lift_moves.h)
    Sink           // back under the host from there
};

// Where workers post their finished jobs: `message`, with the job's id in
// wParam and its window in lParam. Null: nobody is told (the waits still see
// a job end).
void ReportForeignJobsTo(HWND receiver, UINT message);

// At most this many workers run at once.
constexpr int kMaxForeignWorkers = 16;

// Starts the job on a worker thread (or, when no thread can be had at all,
// runs it here and now); 0 when not even the job's memory could be had.
// A job waits in a queue, untouched, while its window's thread carries out
// another job (a thread makes one call at a time, and one that did not
// finish its last speaks for its other windows) or while every worker is
// taken; it starts once that is over (StartWaitingForeignJobs).
ForeignJobId StartForeignJob(ForeignJobKind kind, const RegisteredWindow& entry, HWND host = nullptr);
// Starts what waits and has its turn now; forgetting a job does it too.
void StartWaitingForeignJobs();
// A job on one of the thread's windows has not finished (it runs or waits):
// the thread has not answered, and its windows are passed over.
bool ForeignThreadBusy(DWORD thread);
// The workers alive now.
int ForeignWorkersRunning();
// The job ended before it began (stopped, or its window left, while it
// waited): nothing was done to the window.
bool ForeignJobRanNothing(ForeignJobId job);
// Waits at most `deadline` milliseconds for the job, handling the messages
// sent to this thread meanwhile (as the calls themselves would), but no
// posted message; not at all for a job still queued. True when it has
// finished.
bool WaitForForeignJob(ForeignJobId job, DWORD deadline);
bool ForeignJobDone(ForeignJobId job);
// An unknown (forgotten) job counts as a detach that is done.
ForeignJobKind ForeignJobKindOf(ForeignJobId job);
// Asks an attach, a move or a raise to stop before its next step; one that
// waits in the queue ends at once, untouched.
void StopForeignJob(ForeignJobId job);
// The main thread has done with the job: its memory goes once its worker
// has ended. A job still running goes on by itself.
void ForgetForeignJob(ForeignJobId job);

// Any thread, touching no job list or other state (the crash give-back):
// gives the window back on a worker of its own, waiting at most `deadline`.
// True when it has finished.
bool RunDetachWithin(const RegisteredWindow& entry, DWORD deadline);

// How long one step waits for a program before the window counts as busy.
constexpr DWORD kForeignCallDeadline = 500;

// Every job runs on the calling thread, with no deadline (the benchmark's
// comparison with the way it was).
extern bool g_foreignJobsInline;

// Forgets every job, letting running workers end by themselves (tests).
void ResetForeignJobs();
