#include "app/app_state.h"

AppState g_app;

void BindRoomStates()
{
    g_system = &g_app.System;
    g_pinning = &g_app.Pinning;
    g_keywords = &g_app.Keywords;
}

void ResetAppState()
{
    if (g_app.Pinning.Registered.entries) {
        HeapFree(GetProcessHeap(), 0, g_app.Pinning.Registered.entries);
    }
    g_app = AppState{};
    BindRoomStates();
}
