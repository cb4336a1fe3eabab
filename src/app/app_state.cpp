/*
 * Owns the state record, wires the rooms to it and resets it.
 */
#include "app/app_state.h"

#include "keywords/matchers.h"
#include "pinning/registered_windows.h"
#include "system/program_names.h"

AppState g_app;

void BindRoomStates()
{
    g_system = &g_app.System;
    g_pinning = &g_app.Pinning;
    g_keywords = &g_app.Keywords;
}

void ResetAppState()
{
    BindRoomStates();
    FreeRegisteredWindowTable();
    DropKeywordCache();
    ForgetProgramPaths();
    // Overwritten in place, so the room pointers stay valid.
    g_app = AppState{};
}
