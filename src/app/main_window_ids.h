// The main window's private identifiers, side by side: its tray callback
// message, its own messages, its timers and its hotkey.
#pragma once

#include <windows.h>

#include "keywords/auto_apply.h"

// The notification area sends this with the icon's id in wParam and the
// mouse message in lParam.
constexpr UINT kTrayCallbackMessage = WM_APP;
constexpr UINT kTrayIconId = 1;

// Posted by WM_CREATE to itself: the start-up steps that may show a box or
// wait for other programs run once creation is over.
constexpr UINT kStartUpMessage = WM_APP + 2;
// Posted by the window event hook when a desktop view was made or moved.
constexpr UINT kDesktopChangedMessage = WM_APP + 3;

// Re-adding the tray icon after "TaskbarCreated", tried again a few times.
constexpr UINT_PTR kTrayRestoreTimer = 0x7A11;
// A single click on the icon waits this one-shot timer out (the double-click
// time) before it restores, so that a double click can cancel it.
constexpr UINT_PTR kSingleClickTimer = 0x7A12;
// Looks after the windows whose calls missed their deadline.
constexpr UINT_PTR kBusyWindowsTimer = 0x7A13;
constexpr UINT kBusyWindowsInterval = 250;  // milliseconds
// The check of the desktop host: where it is now, whether it appeared.
constexpr UINT_PTR kDesktopCheckTimer = 0x7A14;
// The keyword room's two timers of automatic pinning run on this window too.
static_assert(kAutoApplyScanTimer != kTrayRestoreTimer && kAutoApplyScanTimer != kSingleClickTimer &&
                  kAutoApplyScanTimer != kBusyWindowsTimer && kAutoApplyEventTimer != kTrayRestoreTimer &&
                  kAutoApplyEventTimer != kSingleClickTimer && kAutoApplyEventTimer != kBusyWindowsTimer &&
                  kAutoApplyScanTimer != kDesktopCheckTimer && kAutoApplyEventTimer != kDesktopCheckTimer,
              "timer identifiers of the main window are distinct");

// WM_HOTKEY's identifier for Ctrl+Alt+D.
constexpr int kPinHotkeyId = 1;
