/*
 * Defines the shared record pointer, null until other code assigns it.
 */
#include "system/system_state.h"

SystemState* g_system = nullptr;
