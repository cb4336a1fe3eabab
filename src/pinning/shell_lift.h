// Taking a pinned window off a desktop host that stopped answering: when
// the shell's process ends, the system destroys every window under its
// host, whichever program it belongs to. The mechanics only, from the
// window and its arguments alone, so that it runs on a worker
// (foreign_calls.h).
#pragma once

#include <windows.h>

// Top-level again where it stood on the screen, at the bottom of the
// z-order, not activated, still drawn as it was (layered with the same
// attributes). Its styles stay as pinned: it goes back under a host later.
void LiftOffHost(HWND window);
