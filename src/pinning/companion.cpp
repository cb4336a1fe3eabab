#include "pinning/companion.h"

HWND FindCompanionWindow(HWND)
{
    return nullptr;
}

void LaunchCompanion(HWND)
{
}

void CloseCompanion(HWND)
{
}

void SyncCompanions()
{
}
