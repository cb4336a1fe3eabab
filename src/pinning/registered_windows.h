// The table of pinned windows, kept in ascending handle order, and every
// operation that walks it. Only this file touches the entries; the rest of
// the program names a window by its handle.
#pragma once

#include <windows.h>

#include "pinning/pinning_state.h"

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
// last two are noted in g_pinning->NotPinned. A window whose attachment is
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

// Finishes what follows from the calls on windows that missed their
// deadline and have ended since, and tries again one release the user
// asked for of a window that did not answer (a timer of the main window
// asks).
void CheckBusyWindows();
// At the end, once nothing can be sent to the main window any more: waits
// at most `budget` for the calls still running, so that what they finish is
// given back (the program is closing). The record keeps the rest.
void SettleBusyWindows(DWORD budget);
// Whether a call on the window still runs.
bool IsWindowBusy(HWND window);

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

// The shell's desktop host is `host` now: pinned windows that were under
// an earlier host of the shell go under it, keeping their place on the
// screen; those whose own program took them elsewhere are let go (out of
// the table and the record, never touched again); those under it are kept
// above the wallpaper. Gone windows are left to the desktop's restart.
void FollowDesktopHost(HWND host);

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

// After a crash, from the crash watcher's thread: gives back, within
// `deadline` milliseconds in all, each pinned window that answers within
// `answerTimeout`, touching nothing else (the record keeps the rest).
void GiveBackAnsweringWindowsAfterCrash(UINT answerTimeout, DWORD deadline);

// Gives the table's block back to the heap (at the end of the program).
void FreeRegisteredWindowTable();

// How the table's block grows: a fresh block when `block` is null, else the
// block enlarged to `bytes`; null on failure (the old block is then still
// valid). Tests swap in a failing one.
typedef void* (*RegisteredTableGrowProc)(void* block, SIZE_T bytes);
void* GrowOnProcessHeap(void* block, SIZE_T bytes);
extern RegisteredTableGrowProc g_growRegisteredTable;
