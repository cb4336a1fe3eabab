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
};

constexpr int kNoticeTitles = 3;

struct PinningNotice {
    PinningProblem problem;
    int count;    // windows not pinned, or closed with the desktop
    bool byHand;  // NotPinned: the window was chosen by the user
    wchar_t titles[kNoticeTitles][kWindowTextCapacity];  // the first few, as pinned
    wchar_t path[kPathCapacity];                         // RecordUnwritable: the record's file
};

typedef void (*PinningNoticeSink)(const PinningNotice& notice);
// Null: nobody is told.
void SetPinningNoticeSink(PinningNoticeSink sink);

// The room's side.
void NoticeNotPinned(const wchar_t* title, bool byHand);
void NoticeNoDesktop();
void NoticeRecordUnwritable(const wchar_t* path);
void SendNotice(const PinningNotice& notice);
