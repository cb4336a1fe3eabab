#include "app/pin_hotkey.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "keywords/auto_apply.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"
#include "system/settings.h"

namespace {

bool s_held = false;
HWND s_keyWindow = nullptr;  // the window the key was registered for

bool TakeKey(HWND mainWindow)
{
    // No repeat: holding the keys down must not pin and release by turns.
    s_keyWindow = mainWindow;
    s_held = RegisterHotKey(mainWindow, kPinHotkeyId, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'D') != FALSE;
    return s_held;
}

void GiveKeyBack()
{
    if (s_held) {
        UnregisterHotKey(s_keyWindow, kPinHotkeyId);
    }
    s_held = false;
}

}  // namespace

void StartPinHotkey(HWND mainWindow)
{
    if (g_app.Settings.PIN_HOTKEY != 0) {
        TakeKey(mainWindow);
    }
}

void StopPinHotkey()
{
    GiveKeyBack();
}

void TogglePinHotkey(HWND mainWindow)
{
    if (s_held) {
        GiveKeyBack();
        g_app.Settings.PIN_HOTKEY = 0;
        SaveSettings();
        return;
    }
    if (!TakeKey(mainWindow)) {
        MessageBoxW(mainWindow, LOWPANE_TEXT_HOTKEY_TAKEN, LOWPANE_TEXT_CAPTION, MB_ICONERROR);
        return;
    }
    g_app.Settings.PIN_HOTKEY = 1;
    SaveSettings();
}

bool PinHotkeyHeld()
{
    return s_held;
}

void OnPinHotkey(WPARAM hotkeyId)
{
    if (hotkeyId != kPinHotkeyId || !s_held || PinningMustWait()) {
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
        const int index = FindRegisteredIndex(window);
        if (index >= 0) {
            MarkReleasedByUser(window);
            UnregisterWindow(index);
            return;
        }
    }
    HWND root = GetAncestor(under, GA_ROOT);
    CandidateWindow candidate;
    if (root && ReadCandidate(root, &candidate)) {
        RegisterWindow(root);
    }
}
