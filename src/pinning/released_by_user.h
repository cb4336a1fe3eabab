// The windows the user released: never pinned again by themselves while
// they live (the apply command still pins them).
#pragma once

#include <windows.h>

void MarkReleasedByUser(HWND window);
// True while the window that was marked is still the same window (its
// handle may come back for another program's window).
bool IsReleasedByUser(HWND window);
// At the end of automatic pinning: every mark is forgotten.
void ForgetReleasedByUser();
