/*
 * Puts the room back to its start state by calling each part's own reset in turn; the set-up goes
 * last, so the resets before it still find the options.
 */
#include "pinning/pinning_reset.h"

#include "pinning/candidates.h"
#include "pinning/companion.h"
#include "pinning/desktop_follow.h"
#include "pinning/lift.h"
#include "pinning/pinned_record.h"
#include "pinning/pinning_notices.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"
#include "pinning/shell_watch.h"

void ResetPinningRoom()
{
    StopWatchingDesktop();
    ResetShellWatch();
    ResetLift();
    ResetRegisteredWindows();
    ResetCandidates();
    ResetCompanions();
    ResetPinnedRecord();
    SetPinningNoticeSink(nullptr);
    ResetPinningSetUp();
}
