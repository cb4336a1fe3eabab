// Keeping up with the shell's desktop: the host appears late (Explorer at
// logon) or changes (the shell moves SHELLDLL_DefView into another window
// when the wallpaper changes), and pinned windows follow it.
#pragma once

#include <windows.h>

// How often the main window's timer checks the host: a change is followed
// within a second.
constexpr UINT kDesktopCheckInterval = 500;

// Pins the windows waiting for a host once there is one, moves the pinned
// windows to where the host is now and lets go of those their programs
// took away. Waits while a registration is between its steps.
void CheckDesktopHost();

// The shell's desktop host is `host` now: pinned windows that were under
// an earlier host of the shell go under it, keeping their place on the
// screen; those whose own program took them elsewhere are let go (out of
// the table and the record, never touched again); those under it are kept
// above the wallpaper. Gone windows are left to the desktop's restart.
void FollowDesktopHost(HWND host);

// A window event hook that posts `message` to `notifyWindow` when a
// desktop view is made or changes its parent, where the platform delivers
// such events; the timer covers the rest.
void StartWatchingDesktop(HWND notifyWindow, UINT message);
void StopWatchingDesktop();
