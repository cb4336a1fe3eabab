#include "pinning/desktop_restart.h"

#include <vector>

#include "pinning/desktop_attach.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"

namespace {

// A window that does not answer in this time is left for the next time.
constexpr UINT kAnswerTimeout = 500;

bool Answers(HWND window)
{
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeout, &ignored) != 0;
}

}  // namespace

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
        if (Answers(window)) {
            AttachToDesktop(window);
        }
    }
    return closed;
}
