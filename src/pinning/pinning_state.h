// The pinning room's part of the process-wide record: the pinned-window
// table, the candidate list and what the room keeps beside them. Only
// pinning/ touches the table's entries; other rooms use its operations.
#pragma once

#include <windows.h>

#include "system/system_state.h"

struct ForeignJob;

// A pinned window and what it had before it was attached.
struct RegisteredWindow {
    HWND handle;
    LONG savedExStyle;
    LONG savedStyle;
    DWORD processId;            // a handle can be reused by another program's window
    WINDOWPLACEMENT placement;  // where and how it stood as a top-level window
    // While a call on the window runs (attaching or giving back), the window
    // is busy: nothing else is done to it until that call has finished.
    ForeignJob* job;
    bool releaseWanted;  // released while it was being attached: given back once that is over
};

constexpr int kRegisteredWindowGrowth = 512;

struct RegisteredWindowTable {
    RegisteredWindow* entries;  // process heap; null until the first registration
    int count;
    int capacity;  // always a multiple of kRegisteredWindowGrowth
};

constexpr int kMaxCandidates = 256;
constexpr int kWindowTextCapacity = 128;  // titles and class names

struct CandidateWindow {
    HWND handle;
    wchar_t title[kWindowTextCapacity];
    wchar_t className[kWindowTextCapacity];
};

struct CandidateList {
    CandidateWindow candidates[kMaxCandidates];
    int count;
};

// A window the user released, with its owner: a handle alone may come
// back for another program's window.
struct ReleasedWindow {
    HWND handle;
    DWORD processId;
    DWORD threadId;
};

constexpr int kReleasedCapacity = 1024;

struct PinningState {
    RegisteredWindowTable Registered;
    CandidateList Candidates;
    wchar_t CompanionPath[kPathCapacity];
    wchar_t PinnedRecordPath[kPathCapacity];  // empty: no record is kept
    int Closing;                              // the program is ending: nothing is pinned any more
    ReleasedWindow ReleasedByUser[kReleasedCapacity];
    int ReleasedByUserCount;
};

// Handed over once at start (and at every reset of the whole record).
extern PinningState* g_pinning;
