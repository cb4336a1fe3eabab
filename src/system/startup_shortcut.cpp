#include "system/startup_shortcut.h"

bool StartupShortcutPath(wchar_t* path)
{
    path[0] = L'\0';
    return false;
}

void ToggleStartupShortcut()
{
}

bool CreateStartupShortcut(const wchar_t*)
{
    return false;
}
