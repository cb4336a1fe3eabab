// The table of pinned windows, kept in ascending handle order.
#pragma once

#include <windows.h>

#include "app/app_state.h"

// Records the window with its current styles, sorts, attaches it.
// 0 when the table's block could not grow (the table is then empty).
int RegisterWindow(HWND window);
// Detaches the window at index, removes every entry with its handle and
// closes its companion.
void UnregisterWindow(int index);
void UnregisterAll();

// Called for each surviving entry with the index it holds after the pass.
typedef void (*RegisteredWindowVisitor)(int index, HWND window, void* context);
// Drops entries whose window is gone (closing their companions).
void PruneClosedWindows(RegisteredWindowVisitor visitor, void* context);

// Gives the table's block back to the heap (at the end of the program).
void FreeRegisteredWindowTable();
