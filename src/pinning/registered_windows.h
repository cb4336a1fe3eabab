// The table of pinned windows, kept in ascending handle order.
#pragma once

#include <windows.h>

#include "app/app_state.h"

// Records the window with its current styles, sorts, attaches it.
// 0 when the table's block could not grow (the table is then empty).
int RegisterWindow(HWND window);
// Detaches the window at index, removes every entry with its handle and
// closes its companion. An index outside the table does nothing.
void UnregisterWindow(int index);
void UnregisterAll();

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
