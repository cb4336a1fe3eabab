// "Lowpane.lnk" in the user's Startup folder.
#pragma once

#include <windows.h>

// The shortcut's path (260 characters); false when the Startup folder
// cannot be read or is too long for the whole name, and then no path is
// built.
bool StartupShortcutPath(wchar_t* path);
void ToggleStartupShortcut();
bool CreateStartupShortcut(const wchar_t* arguments);
