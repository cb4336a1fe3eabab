#include "app/app_state.h"

AppState g_app;

void ResetAppState()
{
    if (g_app.Registered.entries) {
        HeapFree(GetProcessHeap(), 0, g_app.Registered.entries);
    }
    g_app = AppState{};
}
