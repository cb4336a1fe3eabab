// Windows waiting for a desktop host: the shell has not made its desktop
// yet (Explorer at logon), so a pin the program chose is put off, with
// nothing done to the window, until the host appears.
#pragma once

#include <windows.h>

// Notes the window once; a full list keeps the ones it has.
void WaitForDesktop(HWND window);
bool IsWaitingForDesktop(HWND window);
int WaitingForDesktopCount();
// With a host there now: pins each waiting window that is still a visible
// top-level window and not pinned; the list is empty afterwards unless
// the host went away again meanwhile.
void PinWindowsWaitingForDesktop();
