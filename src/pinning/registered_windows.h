// The pinned-window table, kept in ascending handle order, and what
// belongs to it: pinning and releasing, the jobs on its windows, the
// windows waiting for a desktop host and the record written from it. Only
// registered_windows.cpp touches the entries; the rest of the program
// names a window by its handle. Everything here runs on the main thread.
#pragma once

#include <windows.h>

#include "pinning/foreign_calls.h"
#include "pinning/pinning_state.h"

struct WaitBudget;  // window_answers.h

// Who asked for a pin. With no desktop host, one by hand is refused and
// noted for app/ to tell; one by the program waits, untouched, for the host.
enum class PinBy { Program, Hand };

// Records the window with its current styles, placement and process,
// sorts, attaches it and checks that it is under the desktop host. 0 when
// it is not pinned: the program is closing, the window is already in the
// table, is no longer a visible top-level window or does not answer, the
// table's block could not grow (the table is then empty), there is no
// desktop host, or its process runs at a higher integrity level, or it did
// not end up under the host (what was done to it is then put back). The
// last three are told as notices (pinning_notices.h). A window whose attachment is
// late counts as pinned and is checked once it has ended.
int RegisterWindow(HWND window, PinBy by = PinBy::Program);
// The same for several windows (a keyword pass): the record is written
// once with all of them before any changes, and once more only when some
// went back meanwhile. The number pinned.
int RegisterWindows(const HWND* windows, int count, PinBy by = PinBy::Program);
// The user's release of one window: detached, taken out of the table and
// the record, its companion closed, and never pinned again by itself while
// it lives. A window not in the table is left alone; one that does not
// answer stays pinned and in the table.
void UnregisterWindow(HWND window);
// The user's release of every window (and the exit's): each one that
// answers is released as above; the table keeps exactly those that could
// not be given back.
void UnregisterAll();
// The same at the end of the session, which the user did not ask for: the
// windows are not marked as released by the user.
void GiveBackAllForSessionEnd();

// The show commands skip a window that does not answer; the next command
// tries it again. They never wait for the window to carry them out.
void MinimizeAll();
void RestoreAll();
// Minimizes or restores one pinned window; any other window is left alone.
void ToggleMinimize(HWND window);

// The worker of `job` on `window` has ended (its posted report): what
// follows from the call is done now. A job already finished, or whose
// window left the table, is only forgotten.
void FinishForeignJob(ForeignJobId job, HWND window);
// Tries again one release the user asked for of a window that did not
// answer (a timer of the main window asks, every kReleaseRetryInterval).
constexpr UINT kReleaseRetryInterval = 250;
void RetryWantedReleases();
// At the end, once nothing can be sent to the main window any more: waits
// at most `budget` for the calls still running, so that what they finish is
// given back (the program is closing). The record keeps the rest.
void SettleBusyWindows(DWORD budget);
// Whether a call on the window still runs.
bool IsWindowBusy(HWND window);
// The window is on its way back: a release whose call still runs, or one
// waiting for its window to answer.
bool IsBeingGivenBack(const RegisteredWindow& entry);

// Starts or closes the companion of every pinned window, as the option says.
void SyncCompanions();

bool IsRegisteredWindow(HWND window);
int PinnedWindowCount();
// The room the table's block has: the menu numbers its items with it.
int RegisteredWindowCapacity();
// The pinned window at that place in handle order (a command that names a
// window by its place); null outside the table.
HWND PinnedWindowAt(int index);
// A copy of the window's entry; false when it is not pinned.
bool FindPinnedWindow(HWND window, RegisteredWindow* entry);
// The table as it stands (read only).
const RegisteredWindowTable& RegisteredWindows();

// Called with a copy of each entry in handle order. The walk steps by
// handle and reads the table afresh at each step, so the visitor may let
// messages in and the table may change under it.
typedef void (*PinnedWindowVisitor)(const RegisteredWindow& entry, void* context);
void ForEachPinned(PinnedWindowVisitor visitor, void* context);

// Called for each surviving entry with the place it holds after the pass.
typedef void (*RegisteredWindowVisitor)(int index, HWND window, void* context);
// Drops entries whose window is gone (closing their companions).
void PruneClosedWindows(RegisteredWindowVisitor visitor, void* context);

// Attaches again, with its companion, each pinned window that still exists
// and is no longer under `host` (after the shell made its desktop anew).
void AttachPinnedWindowsTo(HWND host);

// With a host there now: pins each window waiting for one (desktop_wait.h)
// that is still a visible top-level window and not pinned; the list is
// empty afterwards unless the host went away again meanwhile.
void PinWindowsWaitingForDesktop();

// The desktop host the pinned windows were last seen under, or put under.
HWND LastDesktopHost();
void NoteDesktopHost(HWND host);
// A registration is between its steps: the host check waits.
bool RegistrationUnderWay();
// The pinned window goes under `host`, keeping its place on the screen, or
// is put back above the host's wallpaper: a call on the window, as above.
// With a budget, the wait counts against it (window_answers.h).
void MovePinnedWindow(HWND window, HWND host, WaitBudget* budget = nullptr);
void RaisePinnedWindow(HWND window, HWND host, WaitBudget* budget = nullptr);
// The shell's host stopped answering: the pinned window under it goes to
// the top level and waits for the shell there (PinnedPlace::WaitingForShell);
// a call on the window, as above, waiting at most what `budget` allows.
void LiftPinnedWindowForShell(HWND window, WaitBudget* budget);
// Such a window goes under the shell's host again and is checked as a pin is.
void PutBackAfterShellWait(HWND window, WaitBudget* budget);
// A lift or a sink (lift.h) on the pinned window, with `input` as the
// job's; nothing when the window is busy or not pinned.
void RunLiftJob(HWND window, ForeignJobKind kind, const RegisteredWindow& input, HWND host);
// The window is lifted (top-level for a time) or under the host again: the
// record is rewritten.
void NoteLifted(HWND window, bool lifted);
// Its own program took it off the desktop: it leaves the table and the
// record, untouched, and is never pinned again by itself.
void LetGoOfPinnedWindow(HWND window);

// Rewrites the record from the table (removes it when the table is empty);
// nothing while the take-back waits for a desktop host.
void WritePinnedRecord();
// Called now and then: a record the last rewrite could not write is tried
// again every kRecordRetryInterval ms, not only at the next change, so a
// program that held the file for a while does not leave it stale.
constexpr DWORD kRecordRetryInterval = 2000;
void RetryUnwritableRecord();
// Adds to the table each window that the records of earlier runs name and
// that is still pinned (see pinned_record.h), then rewrites the record.
// With no desktop host yet nothing is read, written or touched: it is
// done once the host appears (TakeBackWhenDesktopAppears).
void TakeBackRecordedWindows();
// The take-back put off for want of a host, once there is one.
void TakeBackWhenDesktopAppears();
// Puts an entry into the table in handle order without attaching it (a
// window that is pinned already); 0 when the handle is in the table or the
// block could not grow.
int InsertRegisteredWindow(const RegisteredWindow& entry);

// Gives the table's block back to the heap (at the end of the program).
void FreeRegisteredWindowTable();
// The table, its jobs, the waiting list and the record's holds back to the
// start values (tests): frees the block, touches no window.
void ResetRegisteredWindows();

// How the table's block grows: a fresh block when `block` is null, else the
// block enlarged to `bytes`; null on failure (the old block is then still
// valid). Tests swap in a failing one.
typedef void* (*RegisteredTableGrowProc)(void* block, SIZE_T bytes);
void* GrowOnProcessHeap(void* block, SIZE_T bytes);
extern RegisteredTableGrowProc g_growRegisteredTable;
