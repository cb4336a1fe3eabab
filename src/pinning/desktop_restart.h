// After the shell made its desktop anew (an Explorer restart): Windows has
// destroyed the windows that were children of the old desktop host.
#pragma once

#include <windows.h>

#include "pinning/pinning_notices.h"
#include "pinning/pinning_state.h"

// Drops the entries whose window is gone (closing their companions), tells
// of them (a notice) and attaches again those that still exist but are no
// longer under the current desktop host.
ClosedWithDesktop TakeStockAfterDesktopRestart();
