/*
 * Takes and returns a system-wide key for an option, with its window and held flag kept in the
 * shared state behind option.state. The toggle goes by that flag, not by the saved setting, so a
 * key refused at start is tried again from the menu.
 */
#include "app/hotkey_option.h"

#include "app/app_texts.h"
#include "pinning/registered_windows.h"
#include "system/settings.h"

namespace {

bool TakeKey(const HotkeyOption& option, HWND mainWindow)
{
    // No repeat: holding the keys down must not act and undo by turns.
    option.state->window = mainWindow;
    option.state->held =
        RegisterHotKey(mainWindow, option.id, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, option.key) != FALSE;
    return option.state->held;
}

}  // namespace

void StartHotkeyOption(const HotkeyOption& option, HWND mainWindow)
{
    if (System().Settings.*option.setting != 0) {
        TakeKey(option, mainWindow);
    }
}

void StopHotkeyOption(const HotkeyOption& option)
{
    if (option.state->held) {
        // Windows ties a hotkey to the window and identifier it was registered with, hence the
        // remembered window.
        UnregisterHotKey(option.state->window, option.id);
    }
    option.state->held = false;
}

void ToggleHotkeyOption(const HotkeyOption& option, HWND mainWindow)
{
    if (option.state->held) {
        StopHotkeyOption(option);
        ChangeSetting(option.setting, 0);
        return;
    }
    if (!TakeKey(option, mainWindow)) {
        MessageBoxW(mainWindow, option.takenText, LOWPANE_TEXT_CAPTION, MB_ICONERROR);
        return;
    }
    ChangeSetting(option.setting, 1);
}

HWND PinnedWindowUnderCursor(HWND* under)
{
    POINT cursor = {};
    HWND there = GetCursorPos(&cursor) ? WindowFromPoint(cursor) : nullptr;
    if (under) {
        *under = there;
    }
    const HWND desktop = GetDesktopWindow();
    // Climbs from the innermost window, so a click target such as a button inside a pinned window
    // still finds it.
    for (HWND window = there; window && window != desktop; window = GetAncestor(window, GA_PARENT)) {
        if (IsRegisteredWindow(window)) {
            return window;
        }
    }
    return nullptr;
}
