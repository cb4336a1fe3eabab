#include "app/session_end.h"

#include <algorithm>
#include <vector>

#include "app/app_state.h"
#include "app/main_window_ids.h"
#include "pinning/registered_windows.h"

namespace {

// The top of the applications' range (0x100-0x3FF): the higher the level,
// the earlier a process is asked.
constexpr DWORD kShutdownLevel = 0x3FF;

void NotePinned(const RegisteredWindow& entry, void* context)
{
    // One already on its way back (a release whose call is still running,
    // or one waiting for its window to answer) was let go before the end:
    // it is not pinned again if the end is cancelled.
    if (IsBeingGivenBack(entry)) {
        return;
    }
    static_cast<std::vector<HWND>*>(context)->push_back(entry.handle);
}

// Each window given back that still stands as it was, pinned in one pass
// (one rewrite of the record).
void PinGivenBackAgain()
{
    const std::vector<HWND> givenBack = g_app.GivenBackForSessionEnd;
    g_app.GivenBackForSessionEnd.clear();
    std::vector<HWND> again;
    for (HWND window : givenBack) {
        // Only a window that is still a visible top-level window; its
        // program may have closed or changed it meanwhile.
        if (IsWindow(window) && IsWindowVisible(window) && GetAncestor(window, GA_PARENT) == GetDesktopWindow() &&
            !IsRegisteredWindow(window)) {
            again.push_back(window);
        }
    }
    if (!again.empty()) {
        RegisterWindows(again.data(), static_cast<int>(again.size()));
    }
}

}  // namespace

UINT g_sessionEndAnswerWait = kSessionEndAnswerWait;

void AskToBeToldFirstAtSessionEnd()
{
    SetProcessShutdownParameters(kShutdownLevel, 0);
}

LRESULT OnQueryEndSession(HWND mainWindow)
{
    std::vector<HWND> pinned;
    ForEachPinned(NotePinned, &pinned);
    GiveBackAllForSessionEnd();
    // A window that could not be given back (its program does not answer)
    // stays in the table and in the record. The list runs from the last
    // WM_ENDSESSION: a retried shutdown asks more than once, and each query
    // finds only what is still pinned.
    std::vector<HWND>& givenBack = g_app.GivenBackForSessionEnd;
    for (HWND window : pinned) {
        if (!IsRegisteredWindow(window) && std::find(givenBack.begin(), givenBack.end(), window) == givenBack.end()) {
            givenBack.push_back(window);
        }
    }
    SetTimer(mainWindow, kSessionEndWaitTimer, g_sessionEndAnswerWait, nullptr);
    return TRUE;
}

void OnSessionEndWaitOver(HWND mainWindow)
{
    // Still ending (Windows is slow to close the programs): the answer comes.
    if (GetSystemMetrics(SM_SHUTTINGDOWN) != 0) {
        return;
    }
    KillTimer(mainWindow, kSessionEndWaitTimer);
    PinGivenBackAgain();
}

LRESULT OnEndSession(HWND mainWindow, WPARAM ending)
{
    KillTimer(mainWindow, kSessionEndWaitTimer);
    if (ending) {
        g_app.GivenBackForSessionEnd.clear();
        // The process may be ended as soon as this returns: end as at exit now.
        DestroyWindow(mainWindow);
        return 0;
    }
    PinGivenBackAgain();
    return 0;
}
