// Windows of a process that runs at a higher integrity level than Lowpane
// (a program run as administrator) cannot be re-parented by it: they are
// refused before anything is done to them.
#pragma once

#include <windows.h>

// The process's mandatory integrity level (its RID); -1 when unknown.
long IntegrityLevelOf(HANDLE process);
// True when the process runs above Lowpane's own level. A process that
// cannot be asked is not taken to run above it.
bool RunsAboveOurIntegrity(DWORD processId);

// The comparison that RegisterWindow asks; tests swap in their own (Wine
// has no integrity levels).
typedef bool (*IntegrityCompareProc)(DWORD processId);
extern IntegrityCompareProc g_runsAboveOurIntegrity;
