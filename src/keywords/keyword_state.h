// The keyword room's part of the process-wide record: the pass that is
// running and what automatic pinning keeps between its scans.
#pragma once

#include <windows.h>

#include <stdint.h>

#include "keywords/matchers.h"
#include "pinning/pinning_state.h"

// A window as it was last tested or noted, by a fingerprint of its title
// (its class never changes): an unchanged window is not matched again at
// every scan, and costs no more than reading its title.
struct SeenWindow {
    HWND handle;
    uint64_t titleHash;
};

// Far more visible top-level windows than a desktop holds; windows past
// it wait until others have gone.
constexpr int kSeenCapacity = 4096;

struct AutoApplyState {
    SeenWindow Seen[kSeenCapacity];  // ascending handle order
    int SeenCount;
    SeenWindow Next[kSeenCapacity];
    int NextCount;
    HWND Hits[kSeenCapacity];
    int HitCount;
    bool Watching;
    bool Scanning;
    bool EventScanPending;
    HWND MainWindow;
    HWINEVENTHOOK CreateShowHook;
    HWINEVENTHOOK NameChangeHook;
    KeywordPass Pass;
};

struct KeywordState {
    int ApplyingKeywords;  // guards against a nested keyword pass
    // The memory message of a pass runs a modal loop in which the tray
    // menu may refill the candidate list; the pass walks its own copy.
    CandidateList PassCandidates;
    AutoApplyState AutoApply;
};

// Handed over once at start (and at every reset of the whole record).
extern KeywordState* g_keywords;
