#include "pinning/released_by_user.h"

#include <algorithm>


namespace {

// A window the user released, with its owner: a handle alone may come
// back for another program's window.
struct ReleasedWindow {
    HWND handle;
    DWORD processId;
    DWORD threadId;
};

constexpr int kReleasedCapacity = 1024;

ReleasedWindow s_marks[kReleasedCapacity];
int s_markCount = 0;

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
    ReleasedWindow* marks = s_marks;
    int& count = s_markCount;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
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
    ReleasedWindow* marks = s_marks;
    for (int i = 0; i < s_markCount; ++i) {
        if (marks[i].handle == window) {
            marks[i] = mark;
            return;
        }
    }
    if (s_markCount == kReleasedCapacity) {
        MakeRoomForReleased();
    }
    marks[s_markCount++] = mark;
}

bool IsReleasedByUser(HWND window)
{
    for (int i = 0; i < s_markCount; ++i) {
        if (s_marks[i].handle == window) {
            return IsSameWindow(s_marks[i]);
        }
    }
    return false;
}

void ForgetReleasedByUser()
{
    s_markCount = 0;
}
