#include "app/lift_hotkey.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/hotkey_option.h"
#include "app/main_window_ids.h"
#include "keywords/auto_apply.h"
#include "pinning/lift.h"
#include "pinning/registered_windows.h"
#include "system/settings.h"

namespace {

HotkeyOption LiftHotkey()
{
    return HotkeyOption{kLiftHotkeyId, 'F', &AppSettings::LIFT_HOTKEY, LOWPANE_TEXT_LIFT_HOTKEY_TAKEN,
                        &g_app.LiftHotkey};
}

}  // namespace

void StartLiftHotkey(HWND mainWindow)
{
    WatchLiftFrom(mainWindow, kLiftCheckMessage);
    StartHotkeyOption(LiftHotkey(), mainWindow);
}

void StopLiftHotkey()
{
    StopHotkeyOption(LiftHotkey());
    StopLift();
}

void ToggleLiftHotkey(HWND mainWindow)
{
    ToggleHotkeyOption(LiftHotkey(), mainWindow);
}

bool LiftHotkeyHeld()
{
    return g_app.LiftHotkey.held;
}

void OnLiftHotkey()
{
    if (!g_app.LiftHotkey.held) {
        return;
    }
    HWND under = PinnedWindowUnderCursor();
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
