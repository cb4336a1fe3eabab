/*
 * Keeps the list in the first s_waitingCount slots of a fixed array, without a lock, so calls
 * belong on one thread.
 */
#include "pinning/desktop_wait.h"

namespace {

HWND s_waiting[kWaitingCapacity];
int s_waitingCount = 0;

}  // namespace

void WaitForDesktop(HWND window)
{
    if (!window || IsWaitingForDesktop(window) || s_waitingCount >= kWaitingCapacity) {
        return;
    }
    s_waiting[s_waitingCount++] = window;
}

bool IsWaitingForDesktop(HWND window)
{
    for (int i = 0; i < s_waitingCount; ++i) {
        if (s_waiting[i] == window) {
            return true;
        }
    }
    return false;
}

int WaitingForDesktopCount()
{
    return s_waitingCount;
}

std::vector<HWND> TakeWindowsWaitingForDesktop()
{
    // Copied out before the count drops to zero, so the caller can put windows on the list again
    // while walking the result.
    std::vector<HWND> waiting(s_waiting, s_waiting + s_waitingCount);
    s_waitingCount = 0;
    return waiting;
}

void ResetDesktopWait()
{
    s_waitingCount = 0;
}
