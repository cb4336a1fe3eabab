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

// A window event hook that posts `message` to `notifyWindow` when a
// desktop view is made or changes its parent, where the platform delivers
// such events; the timer covers the rest.
void StartWatchingDesktop(HWND notifyWindow, UINT message);
void StopWatchingDesktop();
