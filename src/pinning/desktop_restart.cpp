#include "pinning/desktop_restart.h"

#include <vector>

#include "pinning/desktop_attach.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"
#include "pinning/window_answers.h"

ClosedWithDesktop TakeStockAfterDesktopRestart()
{
    ClosedWithDesktop closed = {};
    const RegisteredWindowTable& table = g_app.Registered;
    // A destroyed window has no title any more: the record kept it.
    for (int index = 0; index < table.count; ++index) {
        const RegisteredWindow& entry = table.entries[index];
        if (IsWindow(entry.handle)) {
            continue;
        }
        if (closed.count < kClosedTitlesShown) {
            RecordedTitleOf(entry.handle, entry.processId, closed.titles[closed.count], kWindowTextCapacity);
        }
        ++closed.count;
    }
    PruneClosedWindows(nullptr, nullptr);

    HWND host = FindDesktopHost();
    if (!host) {
        // No desktop yet: nothing to attach to.
        return closed;
    }
    // Attaching waits for other programs and lets messages in, which may
    // change the table: walk a copy and look each window up again.
    std::vector<HWND> survivors;
    for (int index = 0; index < table.count; ++index) {
        survivors.push_back(table.entries[index].handle);
    }
    for (HWND window : survivors) {
        if (g_app.Closing || !IsRegisteredWindow(window) || !IsWindow(window) ||
            GetAncestor(window, GA_PARENT) == host) {
            continue;
        }
        if (WindowAnswers(window)) {
            AttachToDesktop(window);
        }
    }
    return closed;
}
