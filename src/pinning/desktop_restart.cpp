#include "pinning/desktop_restart.h"

#include <wchar.h>

#include "pinning/desktop_attach.h"
#include "pinning/pinned_record.h"
#include "pinning/pinning_notices.h"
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

void TellClosed(const ClosedWithDesktop& closed)
{
    if (closed.count <= 0) {
        return;
    }
    PinningNotice notice = {};
    notice.problem = PinningProblem::ClosedWithDesktop;
    notice.count = closed.count;
    static_assert(kClosedTitlesShown <= kNoticeTitles, "the notice holds every title shown");
    for (int i = 0; i < kClosedTitlesShown && i < closed.count; ++i) {
        wcsncpy_s(notice.titles[i], closed.titles[i], _TRUNCATE);
    }
    SendNotice(notice);
}

}  // namespace

ClosedWithDesktop TakeStockAfterDesktopRestart()
{
    ClosedWithDesktop closed = {};
    ForEachPinned(CountClosed, &closed);
    PruneClosedWindows(nullptr, nullptr);
    TellClosed(closed);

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
