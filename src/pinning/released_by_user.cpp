/*
 * Marks live in a fixed array in g_pinning, each a handle with the process and thread that owned
 * it, so a handle value that comes back for another owner's window does not count as released.
 * Marking overwrites or appends, and the lookup compares the noted owner with the present one.
 * Marks of gone windows are dropped only when the array is full.
 */
#include "pinning/released_by_user.h"

#include <algorithm>

#include "pinning/pinning_state.h"

namespace {

bool IsSameWindow(const ReleasedWindow& released)
{
    // GetWindowThreadProcessId gives thread 0 for a window that is gone, so its mark never
    // matches.
    DWORD processId = 0;
    const DWORD threadId = GetWindowThreadProcessId(released.handle, &processId);
    return threadId != 0 && threadId == released.threadId && processId == released.processId;
}

// Room for one more mark: first the windows that are gone, then the oldest.
void MakeRoomForReleased()
{
    ReleasedWindow* marks = g_pinning->ReleasedByUser;
    int& count = g_pinning->ReleasedByUserCount;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        // Survivors move down in place and keep their order, so index 0 stays the first to go.
        if (IsSameWindow(marks[i])) {
            marks[kept++] = marks[i];
        }
    }
    count = kept;
    if (count == kReleasedCapacity) {
        std::copy(marks + 1, marks + count, marks);
        count -= 1;
    }
}

}  // namespace

void MarkReleasedByUser(HWND window)
{
    DWORD processId = 0;
    const DWORD threadId = GetWindowThreadProcessId(window, &processId);
    if (threadId == 0) {
        return;
    }
    const ReleasedWindow mark = {window, processId, threadId};
    ReleasedWindow* marks = g_pinning->ReleasedByUser;
    for (int i = 0; i < g_pinning->ReleasedByUserCount; ++i) {
        // Overwriting keeps one mark per handle, which lets IsReleasedByUser decide on the first
        // match.
        if (marks[i].handle == window) {
            marks[i] = mark;
            return;
        }
    }
    if (g_pinning->ReleasedByUserCount == kReleasedCapacity) {
        MakeRoomForReleased();
    }
    marks[g_pinning->ReleasedByUserCount++] = mark;
}

bool IsReleasedByUser(HWND window)
{
    for (int i = 0; i < g_pinning->ReleasedByUserCount; ++i) {
        if (g_pinning->ReleasedByUser[i].handle == window) {
            return IsSameWindow(g_pinning->ReleasedByUser[i]);
        }
    }
    return false;
}

void ForgetReleasedByUser()
{
    g_pinning->ReleasedByUserCount = 0;
}
