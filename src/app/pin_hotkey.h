// Ctrl+Alt+D pins the window under the mouse, or releases it when it is
// pinned already; held only while PIN_HOTKEY is on.
#pragma once

#include <windows.h>

#include "app/main_window_ids.h"


// At creation: takes the key when PIN_HOTKEY is on. When another program
// holds it, the option stays as it is but is off for this run.
void StartPinHotkey(HWND mainWindow);
// At destruction: gives the key back.
void StopPinHotkey();
// The menu command: gives the key back, or takes it and says so when
// another program has it (PIN_HOTKEY then stays off).
void TogglePinHotkey(HWND mainWindow);
// Whether Lowpane holds the key now (the menu's check mark).
bool PinHotkeyHeld();

// WM_HOTKEY: pins or releases the window under the mouse.
void OnPinHotkey(WPARAM hotkeyId);
