#include "pinning/registered_windows.h"

int RegisterWindow(HWND)
{
    return 0;
}

void UnregisterWindow(int)
{
}

void UnregisterAll()
{
}

void PruneClosedWindows(RegisteredWindowVisitor, void*)
{
}

void FreeRegisteredWindowTable()
{
    if (g_app.Registered.entries) {
        HeapFree(GetProcessHeap(), 0, g_app.Registered.entries);
        g_app.Registered.entries = nullptr;
    }
}
