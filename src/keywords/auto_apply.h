// Pins, while AUTO_APPLY is on, every window that appears or is renamed
// and whose label the current keyword set hits.
#pragma once

#include <windows.h>

// Timers of the main window: the scan about once a second, and a scan
// soon after a window event.
constexpr UINT_PTR kAutoApplyScanTimer = 0x4C01;
constexpr UINT_PTR kAutoApplyEventTimer = 0x4C02;
// Under a quarter of a second below the one second a window may wait, so a
// rename seen only by the scan is pinned in time even after a slow scan.
constexpr UINT kAutoApplyScanInterval = 750;  // milliseconds

// Starts watching when AUTO_APPLY is on and stops when it is off. The
// windows already there are noted, not tested: only what appears or is
// renamed from then on is pinned.
void SyncAutoApply(HWND mainWindow);
// At destruction: stops watching and forgets every window.
void StopAutoApply();
// Stops and forgets everything (tests).
void ResetAutoApply();
// WM_TIMER of the main window.
void OnAutoApplyTimer(HWND mainWindow, WPARAM timerId);

// Whether pinning or releasing on its own must wait for a later moment:
// Lowpane is closing, a keyword pass is running (it would pin a window
// twice), or the tray menu is open (its release items are numbered by
// table index).
bool PinningMustWait();
