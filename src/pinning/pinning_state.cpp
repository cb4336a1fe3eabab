/*
 * Holds the pointer through which the pinning code shares its state.
 */
#include "pinning/pinning_state.h"

// Must be set before any table operation: Table() dereferences it directly.
PinningState* g_pinning = nullptr;
