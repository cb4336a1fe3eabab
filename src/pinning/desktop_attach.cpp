#include "pinning/desktop_attach.h"

HWND FindDesktopHost()
{
    return nullptr;
}

int AttachToDesktop(HWND)
{
    return 0;
}

void DetachFromDesktop(const RegisteredWindow&)
{
}

void MinimizeAll()
{
}

void RestoreAll()
{
}

void ToggleMinimize(int)
{
}
