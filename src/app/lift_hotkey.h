// Ctrl+Alt+F lifts the pinned window under the mouse to the front, so that
// it can be typed into, or sinks the one lifted; held only while
// LIFT_HOTKEY is on.
#pragma once

#include <windows.h>

// At creation: takes the key when LIFT_HOTKEY is on (another program's key
// leaves the option as it is but off for this run), and has the lift's
// window events told to the main window.
void StartLiftHotkey(HWND mainWindow);
// At destruction: gives the key back and stops watching.
void StopLiftHotkey();
// The menu command: gives the key back, or takes it and says so when
// another program has it (LIFT_HOTKEY then stays off).
void ToggleLiftHotkey(HWND mainWindow);
// Whether Lowpane holds the key now (the menu's check mark).
bool LiftHotkeyHeld();

// WM_HOTKEY with the lift's identifier.
void OnLiftHotkey();
