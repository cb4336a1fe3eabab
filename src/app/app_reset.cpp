/*
 * Runs the other rooms' resets first, then overwrites g_app with a zeroed AppState.
 */
#include "app/app_reset.h"

#include "app/app_state.h"
#include "app/pin_notices.h"
#include "keywords/keywords_reset.h"
#include "pinning/pinning_reset.h"
#include "system/settings.h"

void ResetAppState()
{
    ResetPinningRoom();
    ResetKeywordsRoom();
    ResetSystemState();
    ResetPinNotices();
    // Raw handles in the old state are forgotten, not closed.
    g_app = AppState{};
}
