// The pinning room's records, and what the room is handed at start: the
// program's folder, the user and the options it acts on. Each of the
// room's files keeps its own state beside its operations (the table in
// registered_windows.cpp, the record's path in pinned_record.cpp, the
// candidates in candidates.cpp, …); nothing here needs binding.
#pragma once

#include <windows.h>

#include "system/system_state.h"

// A job on another program's window (foreign_calls.h); 0: none.
typedef unsigned ForeignJobId;

constexpr int kWindowTextCapacity = 128;  // titles and class names

// Where a pinned window is: under the desktop host, or top-level for a
// time while still Lowpane's (the record keeps which).
enum class PinnedPlace : unsigned char { UnderHost = 0, WaitingForShell = 1, Lifted = 2 };

// A pinned window and what it had before it was attached.
struct RegisteredWindow {
    HWND handle;
    LONG savedExStyle;
    LONG savedStyle;
    // A handle can be reused by another program's window, and a process id
    // by another process: these tell them apart.
    DWORD processId;
    DWORD threadId;
    ULONGLONG processStart;  // FILETIME value; 0 when unknown
    wchar_t className[kWindowTextCapacity];
    WINDOWPLACEMENT placement;  // where and how it stood as a top-level window
    // While a call on the window runs (attaching, moving or giving back),
    // the window is busy: nothing else is done to it until that call has
    // finished.
    ForeignJobId job;
    // Released while it was being attached or moved, or while it did not
    // answer: given back once that is over and it answers.
    bool releaseWanted;
    bool pinnedByHand;   // chosen by the user: a pin that does not hold is told as such
    PinnedPlace place;
    wchar_t title[kWindowTextCapacity];  // as it was when pinned, to tell of a pin that did not hold
};

constexpr int kRegisteredWindowGrowth = 512;

struct RegisteredWindowTable {
    RegisteredWindow* entries;  // process heap; null until the first registration
    int count;
    int capacity;  // always a multiple of kRegisteredWindowGrowth
};

constexpr int kMaxCandidates = 256;

struct CandidateWindow {
    HWND handle;
    wchar_t title[kWindowTextCapacity];
    wchar_t className[kWindowTextCapacity];
};

struct CandidateList {
    CandidateWindow candidates[kMaxCandidates];
    int count;
};

// What the room acts on, handed over by the program at start and again
// when an option changes; plain values, read on the main thread.
struct PinningSetUp {
    wchar_t ProgramDirectory[kPathCapacity];  // ends with a backslash; empty: no record, no companion
    wchar_t UserName[kUserNameCapacity];
    int VIRTUAL_DESKTOP;   // companions are started
    int Windows10OrLater;  // companions exist at all
};

void SetUpPinning(const PinningSetUp& setUp);
const PinningSetUp& CurrentPinningSetUp();

// The program is ending: nothing is pinned or moved any more. Set once by
// the main window's close or by the crash give-back (any thread), never
// cleared but by the tests' reset.
void MarkProgramClosing();
bool ProgramIsClosing();

// Back to the start values (tests).
void ResetPinningSetUp();
