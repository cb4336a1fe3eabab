// After the shell made its desktop anew (an Explorer restart): Windows has
// destroyed the windows that were children of the old desktop host.
#pragma once

#include <windows.h>

#include "pinning/pinning_state.h"

constexpr int kClosedTitlesShown = 3;

// The pinned windows that went with the old desktop.
struct ClosedWithDesktop {
    int count;
    wchar_t titles[kClosedTitlesShown][kWindowTextCapacity];  // the first few, as recorded
};

// Drops the entries whose window is gone (closing their companions), tells
// of them (a notice) and attaches again those that still exist but are no
// longer under the current desktop host.
ClosedWithDesktop TakeStockAfterDesktopRestart();
