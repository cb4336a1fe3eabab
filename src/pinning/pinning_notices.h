// How the pinning room tells the program of a problem the user should
// hear of. The program hands in one sink at start; the room calls it on
// the main thread at the moment it finds the problem, and the program
// decides when and how to show it.
#pragma once

#include "pinning/pinning_state.h"

enum class PinningProblem {
    NotPinned,          // a pin that did not hold, or was refused beforehand
    NoDesktop,          // a pin by hand found no desktop host
    RecordUnwritable,   // the record could not be written
    ClosedWithDesktop,  // pinned windows went with the shell's old desktop
    ShellCrashLoop,     // the shell kept restarting: every window was given back
};

constexpr int kClosedTitlesShown = 3;

// The pinned windows that went with the old desktop.
struct ClosedWithDesktop {
    int count;
    wchar_t titles[kClosedTitlesShown][kWindowTextCapacity];  // the first few, as recorded
};

// One problem; each notice of a pin that was not made names one window.
struct PinningNotice {
    PinningProblem problem;
    bool byHand;                         // NotPinned: the window was chosen by the user
    wchar_t title[kWindowTextCapacity];  // NotPinned: its title when it was pinned
    wchar_t path[kPathCapacity];         // RecordUnwritable: the record's file
    ClosedWithDesktop closed;            // ClosedWithDesktop
    int givenBack;                       // ShellCrashLoop: how many windows
};

typedef void (*PinningNoticeSink)(const PinningNotice& notice);
// Null: nobody is told.
void SetPinningNoticeSink(PinningNoticeSink sink);

// The room's side.
void NoticeNotPinned(const wchar_t* title, bool byHand);
void NoticeNoDesktop();
void NoticeRecordUnwritable(const wchar_t* path);
void NoticeClosedWithDesktop(const ClosedWithDesktop& closed);
void NoticeShellCrashLoop(int givenBack);
void SendNotice(const PinningNotice& notice);
