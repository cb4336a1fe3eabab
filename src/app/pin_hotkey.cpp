/*
 * Describes the pin key as a HotkeyOption for the shared start, stop and toggle code, and acts on
 * its presses. A press releases the pinned window under the mouse, or else pins the top-level
 * window there.
 */
#include "app/pin_hotkey.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/hotkey_option.h"
#include "keywords/auto_apply.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"
#include "system/settings.h"

namespace {

HotkeyOption PinHotkey()
{
    return HotkeyOption{kPinHotkeyId, 'D', &AppSettings::PIN_HOTKEY, LOWPANE_TEXT_HOTKEY_TAKEN, &g_app.PinHotkey};
}

}  // namespace

void StartPinHotkey(HWND mainWindow)
{
    StartHotkeyOption(PinHotkey(), mainWindow);
}

void StopPinHotkey()
{
    StopHotkeyOption(PinHotkey());
}

void TogglePinHotkey(HWND mainWindow)
{
    ToggleHotkeyOption(PinHotkey(), mainWindow);
}

bool PinHotkeyHeld()
{
    return g_app.PinHotkey.held;
}

void OnPinHotkey(WPARAM hotkeyId)
{
    // A press still queued when the key was given back is dropped here.
    if (hotkeyId != kPinHotkeyId || !g_app.PinHotkey.held || PinningMustWait()) {
        return;
    }
    HWND under = nullptr;
    if (HWND pinned = PinnedWindowUnderCursor(&under)) {
        UnregisterWindow(pinned);
        return;
    }
    if (!under) {
        return;
    }
    // The mouse may be over a child control, but its top-level window is what gets pinned.
    HWND root = GetAncestor(under, GA_ROOT);
    CandidateWindow candidate;
    if (root && ReadCandidate(root, System().Settings.NO_TITLE != 0, &candidate)) {
        RegisterWindow(root, PinBy::Hand);
    }
}
