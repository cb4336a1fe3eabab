// The right-click menu, built afresh every time it opens.
#pragma once

#include <windows.h>

#include "pinning/pinning_state.h"

// The windows one menu listed, so that its items still name them after a
// nested menu refilled the candidate list or the table changed.
struct TrayMenuWindows {
    HWND candidates[kMaxCandidates];  // item 2000 + i
    int candidateCount;
    HWND* registered;  // item 2256 + k and 2256 + capacity + k; process heap
    int registeredCount;
    int registeredRoom;
    unsigned capacity;  // the pinned span its minimize/restore items were numbered with
};

void ShowTrayMenu(HWND mainWindow);

// The whole menu tree; the caller destroys it. `shown`, when given, notes
// the windows of its items; FreeTrayMenuWindows gives its memory back.
HMENU BuildTrayMenu(TrayMenuWindows* shown = nullptr);
void FreeTrayMenuWindows(TrayMenuWindows* shown);

// The menu whose item `id` was just chosen, while that choice is being
// carried out; null for a command that came any other way. One call takes it.
const TrayMenuWindows* TakeMenuChoice(unsigned id);
