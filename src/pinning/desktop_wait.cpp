/*
 * Keeps the waiting windows in arrival order, as an array and a count in the shared pinning state,
 * and later hands those that still exist to RegisterWindow in that order.
 */
#include "pinning/desktop_wait.h"

#include <vector>

#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"

void WaitForDesktop(HWND window)
{
    PinningState& pinning = *g_pinning;
    if (!window || IsWaitingForDesktop(window) || pinning.WaitingCount >= kWaitingCapacity) {
        return;
    }
    pinning.WaitingForDesktop[pinning.WaitingCount++] = window;
}

bool IsWaitingForDesktop(HWND window)
{
    for (int i = 0; i < g_pinning->WaitingCount; ++i) {
        if (g_pinning->WaitingForDesktop[i] == window) {
            return true;
        }
    }
    return false;
}

int WaitingForDesktopCount()
{
    return g_pinning->WaitingCount;
}

void PinWindowsWaitingForDesktop()
{
    // Each registration lets messages in and may put a window back on the
    // list: take the list first.
    std::vector<HWND> waiting(g_pinning->WaitingForDesktop, g_pinning->WaitingForDesktop + g_pinning->WaitingCount);
    g_pinning->WaitingCount = 0;
    for (HWND window : waiting) {
        // A message handled during the previous registration may have set Closing; the windows not
        // yet reached are then dropped, as the count is already zero.
        if (g_pinning->Closing) {
            return;
        }
        if (IsWindow(window)) {
            RegisterWindow(window, PinBy::Program);
        }
    }
}
