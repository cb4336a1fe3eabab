// Lifting a pinned window to the front and sinking it back: the mechanics
// only, from their arguments and the window itself, so that they run on a
// worker of foreign_calls.h. When they are done is lift.cpp's.
#pragma once

#include <windows.h>

#include "pinning/pinning_state.h"

// Top-level again at the same screen rectangle, with the styles it had
// before it was pinned (`entry`'s saved ones), in front and active.
void LiftFromDesktop(const RegisteredWindow& entry);
// Back under `host` at the same screen rectangle (or minimized, keeping the
// place it comes back to), with `pinned`'s saved styles: those it had
// while pinned.
void SinkToDesktop(const RegisteredWindow& pinned, HWND host);
