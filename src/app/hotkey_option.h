// An option that holds a key for the whole system while it is on
// (Ctrl+Alt+D pins and releases, Ctrl+Alt+F lifts): taking the key, giving
// it back, and the menu's toggle, the same for each.
#pragma once

#include <windows.h>

#include "app/app_state.h"

struct HotkeyOption {
    int id;      // RegisterHotKey's identifier
    UINT key;    // pressed with Ctrl+Alt
    int AppSettings::*setting;
    const wchar_t* takenText;  // told when another program holds the key
    HeldHotkey* state;
};

// At creation: takes the key when its setting is on. When another program
// holds it, the setting stays as it is but is off for this run.
void StartHotkeyOption(const HotkeyOption& option, HWND mainWindow);
// At destruction: gives the key back.
void StopHotkeyOption(const HotkeyOption& option);
// The menu command: gives the key back and saves 0, or takes it and saves
// 1; a key another program holds is told, and the setting stays off.
void ToggleHotkeyOption(const HotkeyOption& option, HWND mainWindow);

// The pinned window that holds the point under the mouse, or null. A
// pinned window is a child of the desktop host: it is looked for among the
// ancestors of what is there. `under` gets what is there, when asked.
HWND PinnedWindowUnderCursor(HWND* under = nullptr);
