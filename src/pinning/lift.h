// A pinned window lifted to the front for a time, so that typing and input
// methods reach it as in any top-level window, and sunk back under the
// desktop host as soon as the user turns away. One window at a time. It
// stays in the table and the record (as lifted) all along; a release gives
// it back as any pinned window. Main thread only.
#pragma once

#include <windows.h>

#include "pinning/foreign_calls.h"

// Where the lift's window events are told (a posted `message`, no
// parameters), while a window is lifted.
void WatchLiftFrom(HWND notifyWindow, UINT message);
// Lifts the pinned window (sinking the one lifted before); false when it
// is not a pinned window under the host, is busy, does not answer, or the
// one before could not sink yet.
bool LiftPinnedWindow(HWND window);
// The lifted window sinks (now, or once its program answers).
void SinkLiftedWindow();
// The window lifted or on its way up; null when none.
HWND LiftedWindow();
// After a window event and now and then: the lifted window sinks once it is
// no longer in front or is minimized, and a sink that had to wait is tried
// again. A lifted window that left the table is forgotten.
void CheckLiftedWindow();
// From the table: the lift's or the sink's call on `window` has ended.
void FinishLiftJob(HWND window, ForeignJobKind kind);
// Removes the event hooks (at the end); forgets everything (tests).
void StopLift();
void ResetLift();
