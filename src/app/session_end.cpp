#include "app/session_end.h"

#include <vector>

#include "app/app_state.h"
#include "pinning/registered_windows.h"

namespace {

// The top of the applications' range (0x100-0x3FF): the higher the level,
// the earlier a process is asked.
constexpr DWORD kShutdownLevel = 0x3FF;

// The windows the last query gave back, to pin again if the end is cancelled.
std::vector<HWND> g_givenBackForSessionEnd;

}  // namespace

void AskToBeToldFirstAtSessionEnd()
{
    SetProcessShutdownParameters(kShutdownLevel, 0);
}

LRESULT OnQueryEndSession()
{
    std::vector<HWND> pinned;
    for (int index = 0; index < g_app.Registered.count; ++index) {
        pinned.push_back(g_app.Registered.entries[index].handle);
    }
    UnregisterAll();
    // A window that could not be given back (its program does not answer)
    // stays in the table and in the record.
    g_givenBackForSessionEnd.clear();
    for (HWND window : pinned) {
        if (!IsRegisteredWindow(window)) {
            g_givenBackForSessionEnd.push_back(window);
        }
    }
    return TRUE;
}

LRESULT OnEndSession(HWND mainWindow, WPARAM ending)
{
    if (ending) {
        g_givenBackForSessionEnd.clear();
        // The process may be ended as soon as this returns: end as at exit now.
        DestroyWindow(mainWindow);
        return 0;
    }
    const std::vector<HWND> givenBack = g_givenBackForSessionEnd;
    g_givenBackForSessionEnd.clear();
    for (HWND window : givenBack) {
        // Only a window that is still a visible top-level window; its
        // program may have closed or changed it meanwhile.
        if (IsWindow(window) && IsWindowVisible(window) && GetAncestor(window, GA_PARENT) == GetDesktopWindow() &&
            !IsRegisteredWindow(window)) {
            RegisterWindow(window);
        }
    }
    return 0;
}
