#include "app/lift_hotkey.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/main_window_ids.h"
#include "keywords/auto_apply.h"
#include "pinning/lift.h"
#include "pinning/registered_windows.h"
#include "system/settings.h"

namespace {

bool TakeKey(HWND mainWindow)
{
    // No repeat: holding the keys down must not lift and sink by turns.
    g_app.LiftHotkeyWindow = mainWindow;
    g_app.LiftHotkeyHeld =
        RegisterHotKey(mainWindow, kLiftHotkeyId, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'F') != FALSE;
    return g_app.LiftHotkeyHeld;
}

void GiveKeyBack()
{
    if (g_app.LiftHotkeyHeld) {
        UnregisterHotKey(g_app.LiftHotkeyWindow, kLiftHotkeyId);
    }
    g_app.LiftHotkeyHeld = false;
}

// The pinned window that holds the point: a pinned window is a child of the
// desktop host, so it is looked for among the ancestors of what is there.
HWND PinnedWindowAtCursor()
{
    POINT cursor = {};
    if (!GetCursorPos(&cursor)) {
        return nullptr;
    }
    const HWND desktop = GetDesktopWindow();
    for (HWND window = WindowFromPoint(cursor); window && window != desktop; window = GetAncestor(window, GA_PARENT)) {
        if (IsRegisteredWindow(window)) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

void StartLiftHotkey(HWND mainWindow)
{
    WatchLiftFrom(mainWindow, kLiftCheckMessage);
    if (System().Settings.LIFT_HOTKEY != 0) {
        TakeKey(mainWindow);
    }
}

void StopLiftHotkey()
{
    GiveKeyBack();
    StopLift();
}

void ToggleLiftHotkey(HWND mainWindow)
{
    if (g_app.LiftHotkeyHeld) {
        GiveKeyBack();
        ChangeSetting(&AppSettings::LIFT_HOTKEY, 0);
        return;
    }
    if (!TakeKey(mainWindow)) {
        MessageBoxW(mainWindow, LOWPANE_TEXT_LIFT_HOTKEY_TAKEN, LOWPANE_TEXT_CAPTION, MB_ICONERROR);
        return;
    }
    ChangeSetting(&AppSettings::LIFT_HOTKEY, 1);
}

bool LiftHotkeyHeld()
{
    return g_app.LiftHotkeyHeld;
}

void OnLiftHotkey()
{
    if (!g_app.LiftHotkeyHeld) {
        return;
    }
    HWND under = PinnedWindowAtCursor();
    HWND lifted = LiftedWindow();
    // Pressed again anywhere, the lifted window sinks; over another pinned
    // window, that one comes up in its place.
    if (lifted) {
        SinkLiftedWindow();
        if (!under || under == lifted) {
            return;
        }
    }
    // Not while a menu or a keyword pass is open: nothing moves then.
    if (under && !PinningMustWait()) {
        LiftPinnedWindow(under);
    }
}
