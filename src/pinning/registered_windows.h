// The table of pinned windows, kept in ascending handle order.
#pragma once

#include <windows.h>

#include "app/app_state.h"

// Records the window with its current styles, placement and process,
// sorts, attaches it. 0 when nothing was recorded: the program is closing,
// the window is already in the table, is no longer a visible top-level
// window or does not answer, or the table's block could not grow (the
// table is then empty).
int RegisterWindow(HWND window);
// Detaches the window at index, removes every entry with its handle and
// closes its companion. An index outside the table does nothing; a window
// that does not answer stays pinned and in the table.
void UnregisterWindow(int index);
// Releases every window that answers; the table keeps exactly those that
// could not be given back.
void UnregisterAll();

// The index of `window` in the table, or -1.
int FindRegisteredIndex(HWND window);
// The index of the entry with the lowest handle above `after` (null: the
// first entry), or -1. Walks whose calls can let messages in step with it,
// reading the table afresh each time, so that it may change under them.
int NextRegisteredIndex(HWND after);

// Called for each surviving entry with the index it holds after the pass.
typedef void (*RegisteredWindowVisitor)(int index, HWND window, void* context);
// Drops entries whose window is gone (closing their companions).
void PruneClosedWindows(RegisteredWindowVisitor visitor, void* context);

// Gives the table's block back to the heap (at the end of the program).
void FreeRegisteredWindowTable();

// How the table's block grows: a fresh block when `block` is null, else the
// block enlarged to `bytes`; null on failure (the old block is then still
// valid). Tests swap in a failing one.
typedef void* (*RegisteredTableGrowProc)(void* block, SIZE_T bytes);
void* GrowOnProcessHeap(void* block, SIZE_T bytes);
extern RegisteredTableGrowProc g_growRegisteredTable;

bool IsRegisteredWindow(HWND window);
// Puts an entry into the table in handle order without attaching it (a
// window that is pinned already); 0 when the handle is in the table or the
// block could not grow.
int InsertRegisteredWindow(const RegisteredWindow& entry);
