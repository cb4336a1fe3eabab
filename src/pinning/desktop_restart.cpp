#include "pinning/desktop_restart.h"

#include "pinning/desktop_attach.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"

namespace {

void CountClosed(const RegisteredWindow& entry, void* context)
{
    ClosedWithDesktop* closed = static_cast<ClosedWithDesktop*>(context);
    if (IsWindow(entry.handle)) {
        return;
    }
    // A destroyed window has no title any more: the record kept it.
    if (closed->count < kClosedTitlesShown) {
        RecordedTitleOf(entry.handle, entry.processId, closed->titles[closed->count], kWindowTextCapacity);
    }
    ++closed->count;
}

}  // namespace

ClosedWithDesktop TakeStockAfterDesktopRestart()
{
    ClosedWithDesktop closed = {};
    ForEachPinned(CountClosed, &closed);
    PruneClosedWindows(nullptr, nullptr);
    if (closed.count > 0) {
        NoticeClosedWithDesktop(closed);
    }

    HWND host = FindDesktopHost();
    if (!host) {
        // No desktop yet: nothing to attach to.
        return closed;
    }
    TakeBackWhenDesktopAppears();
    AttachPinnedWindowsTo(host);
    // What waited for a desktop is pinned now that there is one.
    PinWindowsWaitingForDesktop();
    return closed;
}
