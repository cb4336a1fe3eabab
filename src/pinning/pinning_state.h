// The pinning room's part of the process-wide record: the pinned-window
// table, the candidate list and what the room keeps beside them. Only
// pinning/ touches the table's entries; other rooms use its operations.
#pragma once

#include <windows.h>

#include "system/system_state.h"

struct ForeignJob;

constexpr int kWindowTextCapacity = 128;  // titles and class names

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
    ForeignJob* job;
    // Released while it was being attached or moved, or while it did not
    // answer: given back once that is over and it answers.
    bool releaseWanted;
    bool pinnedByHand;   // chosen by the user: a pin that does not hold is told as such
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

// A window the user released, with its owner: a handle alone may come
// back for another program's window.
struct ReleasedWindow {
    HWND handle;
    DWORD processId;
    DWORD threadId;
};

constexpr int kReleasedCapacity = 1024;

// Told each time the record could not be written; the path it names.
typedef void (*RecordUnwritableProc)(const wchar_t* path);
// Windows that a keyword, automatic pinning or the record would have
// pinned while there was no desktop host: pinned once there is one.
constexpr int kWaitingCapacity = 256;

// Pins that could not be made since app/ last told the user: the pinning
// room notes them, app/ shows the box or the balloon and clears this.
struct NotPinnedReport {
    int count;                                  // checked and given back, or refused beforehand
    wchar_t firstTitle[kWindowTextCapacity];    // of the first of them
    int byHand;                                 // the last one was chosen by hand
    int noDesktop;                              // a pin by hand found no desktop host
};

struct PinningState {
    RegisteredWindowTable Registered;
    CandidateList Candidates;
    wchar_t CompanionPath[kPathCapacity];
    wchar_t PinnedRecordPath[kPathCapacity];  // empty: no record is kept
    int PinnedRecordUnwritable;               // the last rewrite failed; the last good record stays
    DWORD AdoptedRecordWriter;                // the gone Lowpane whose shared record this one took over
    int RecordWritesHeld;                     // a command that changes many windows writes once at its end
    int RecordWritePending;
    DWORD RecordRetriedAt;                    // tick of the last try of an unwritable record
    HWND ReleaseRetriedLast;                  // the release tried again last: the next tick goes on after it
    RecordUnwritableProc OnRecordUnwritable;  // null: nobody is told
    int Closing;                              // the program is ending: nothing is pinned any more
    ReleasedWindow ReleasedByUser[kReleasedCapacity];
    int ReleasedByUserCount;
    HWND DesktopHost;  // where the pinned windows were put, as last seen
    HWND WaitingForDesktop[kWaitingCapacity];
    int WaitingCount;
    NotPinnedReport NotPinned;
    int Attaching;  // a registration is between its steps: the host check waits
    volatile LONG Crashing;  // the crash give-back runs: the record stays as it was, nothing else moves
    int TakeBackWaits;  // the record's windows are taken back once there is a desktop host
    HWINEVENTHOOK DesktopHooks[2];  // a desktop view made, and moved
    HWND DesktopNotifyWindow;       // told of those events
    UINT DesktopNotifyMessage;
};

// Handed over once at start (and at every reset of the whole record).
extern PinningState* g_pinning;
