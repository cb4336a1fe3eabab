// Every piece of the pinning room's state back to its start value, in one
// call (the tests, between cases). Touches no window.
#pragma once

void ResetPinningRoom();
