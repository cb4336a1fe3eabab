// Windows waiting for a desktop host: the shell has not made its desktop
// yet (Explorer at logon), so a pin the program chose is put off, with
// nothing done to the window, until the host appears. This is only the
// list; the table pins what it holds (PinWindowsWaitingForDesktop).
#pragma once

#include <windows.h>

#include <vector>

// Windows that a keyword, automatic pinning or the record would have
// pinned while there was no desktop host.
constexpr int kWaitingCapacity = 256;

// Notes the window once; a full list keeps the ones it has.
void WaitForDesktop(HWND window);
bool IsWaitingForDesktop(HWND window);
int WaitingForDesktopCount();
// Empties the list, handing over what it held.
std::vector<HWND> TakeWindowsWaitingForDesktop();
// Forgets every waiting window (tests).
void ResetDesktopWait();
