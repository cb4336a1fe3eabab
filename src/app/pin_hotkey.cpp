#include "app/pin_hotkey.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "keywords/auto_apply.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"
#include "system/settings.h"

namespace {

bool TakeKey(HWND mainWindow)
{
    // No repeat: holding the keys down must not pin and release by turns.
    g_app.PinHotkeyWindow = mainWindow;
    g_app.PinHotkeyHeld = RegisterHotKey(mainWindow, kPinHotkeyId, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'D') != FALSE;
    return g_app.PinHotkeyHeld;
}

void GiveKeyBack()
{
    if (g_app.PinHotkeyHeld) {
        UnregisterHotKey(g_app.PinHotkeyWindow, kPinHotkeyId);
    }
    g_app.PinHotkeyHeld = false;
}

}  // namespace

void StartPinHotkey(HWND mainWindow)
{
    if (System().Settings.PIN_HOTKEY != 0) {
        TakeKey(mainWindow);
    }
}

void StopPinHotkey()
{
    GiveKeyBack();
}

void TogglePinHotkey(HWND mainWindow)
{
    if (g_app.PinHotkeyHeld) {
        GiveKeyBack();
        ChangeSetting(&AppSettings::PIN_HOTKEY, 0);
        return;
    }
    if (!TakeKey(mainWindow)) {
        MessageBoxW(mainWindow, LOWPANE_TEXT_HOTKEY_TAKEN, LOWPANE_TEXT_CAPTION, MB_ICONERROR);
        return;
    }
    ChangeSetting(&AppSettings::PIN_HOTKEY, 1);
}

bool PinHotkeyHeld()
{
    return g_app.PinHotkeyHeld;
}

void OnPinHotkey(WPARAM hotkeyId)
{
    if (hotkeyId != kPinHotkeyId || !g_app.PinHotkeyHeld || PinningMustWait()) {
        return;
    }
    POINT cursor = {};
    if (!GetCursorPos(&cursor)) {
        return;
    }
    HWND under = WindowFromPoint(cursor);
    if (!under) {
        return;
    }
    // A pinned window is a child of the desktop host: look for it among the
    // ancestors before taking the top-level window, which would be the host.
    const HWND desktop = GetDesktopWindow();
    for (HWND window = under; window && window != desktop; window = GetAncestor(window, GA_PARENT)) {
        if (IsRegisteredWindow(window)) {
            UnregisterWindow(window);
            return;
        }
    }
    HWND root = GetAncestor(under, GA_ROOT);
    CandidateWindow candidate;
    if (root && ReadCandidate(root, System().Settings.NO_TITLE != 0, &candidate)) {
        RegisterWindow(root, PinBy::Hand);
    }
}
