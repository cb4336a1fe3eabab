#include "pinning/desktop_follow.h"

#include "pinning/desktop_attach.h"
#include "pinning/desktop_wait.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"

namespace {

// Out of context, so this runs inside the main thread's message retrieval,
// possibly deep in another operation: it only asks for a check.
void CALLBACK OnDesktopEvent(HWINEVENTHOOK, DWORD, HWND window, LONG objectId, LONG childId, DWORD, DWORD)
{
    if (objectId != OBJID_WINDOW || childId != CHILDID_SELF || !window || !g_pinning->DesktopNotifyWindow) {
        return;
    }
    wchar_t className[32];
    if (GetClassNameW(window, className, 32) == 0 || lstrcmpW(className, L"SHELLDLL_DefView") != 0) {
        return;
    }
    PostMessageW(g_pinning->DesktopNotifyWindow, g_pinning->DesktopNotifyMessage, 0, 0);
}

}  // namespace

void CheckDesktopHost()
{
    if (g_pinning->Closing || g_pinning->Attaching) {
        return;
    }
    HWND host = FindDesktopHost();
    if (!host) {
        return;
    }
    // The record's windows first: the record is rewritten from the table
    // only once they are in it.
    TakeBackWhenDesktopAppears();
    if (WaitingForDesktopCount() > 0) {
        PinWindowsWaitingForDesktop();
    }
    if (PinnedWindowCount() > 0) {
        FollowDesktopHost(host);
    }
}

void StartWatchingDesktop(HWND notifyWindow, UINT message)
{
    StopWatchingDesktop();
    g_pinning->DesktopNotifyWindow = notifyWindow;
    g_pinning->DesktopNotifyMessage = message;
    const DWORD flags = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;
    g_pinning->DesktopHooks[0] =
        SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnDesktopEvent, 0, 0, flags);
    g_pinning->DesktopHooks[1] =
        SetWinEventHook(EVENT_OBJECT_PARENTCHANGE, EVENT_OBJECT_PARENTCHANGE, nullptr, OnDesktopEvent, 0, 0, flags);
}

void StopWatchingDesktop()
{
    for (HWINEVENTHOOK& hook : g_pinning->DesktopHooks) {
        if (hook) {
            UnhookWinEvent(hook);
        }
        hook = nullptr;
    }
    g_pinning->DesktopNotifyWindow = nullptr;
}
