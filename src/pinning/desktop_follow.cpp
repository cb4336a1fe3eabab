#include "pinning/desktop_follow.h"

#include "pinning/crash_give_back.h"
#include "pinning/desktop_attach.h"
#include "pinning/desktop_wait.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"
#include "pinning/window_answers.h"

namespace {

// Who the desktop hooks tell, while they are set.
struct DesktopWatch {
    HWINEVENTHOOK hooks[2];  // a desktop view made, and moved
    HWND notifyWindow;
    UINT notifyMessage;
};

DesktopWatch s_watch;

// Out of context, so this runs inside the main thread's message retrieval,
// possibly deep in another operation: it only asks for a check.
void CALLBACK OnDesktopEvent(HWINEVENTHOOK, DWORD, HWND window, LONG objectId, LONG childId, DWORD, DWORD)
{
    if (objectId != OBJID_WINDOW || childId != CHILDID_SELF || !window || !s_watch.notifyWindow) {
        return;
    }
    wchar_t className[32];
    if (GetClassNameW(window, className, 32) == 0 || lstrcmpW(className, L"SHELLDLL_DefView") != 0) {
        return;
    }
    PostMessageW(s_watch.notifyWindow, s_watch.notifyMessage, 0, 0);
}

// A window under another window of the shell was moved there with the
// desktop view; one anywhere else was moved by its own program.
bool MovedWithTheHost(HWND parent)
{
    if (parent == LastDesktopHost() && parent) {
        return true;
    }
    wchar_t className[16];
    DWORD processId = 0;
    GetWindowThreadProcessId(parent, &processId);
    return processId != 0 && processId == ShellProcessId() && GetAncestor(parent, GA_PARENT) == GetDesktopWindow() &&
           GetClassNameW(parent, className, 16) != 0 &&
           (lstrcmpW(className, L"Progman") == 0 || lstrcmpW(className, L"WorkerW") == 0);
}

void FollowOne(const RegisteredWindow& entry, void* context)
{
    HWND host = static_cast<HWND>(context);
    HWND window = entry.handle;
    // Gone with an old desktop: the restart's stock-taking tells of it. A
    // busy window is looked at once its call has ended.
    if (ProgramIsClosing() || entry.job || !IsWindow(window)) {
        return;
    }
    // Top-level for now, by Lowpane's own doing.
    if (entry.place != PinnedPlace::UnderHost) {
        return;
    }
    const HWND parent = GetAncestor(window, GA_PARENT);
    if (parent == host) {
        // Asked only when there is something to do: a hung window must not
        // cost every tick a time-out.
        if (IsBehindWallpaper(window, host) && WindowAnswers(window)) {
            RaisePinnedWindow(window, host);
        }
        return;
    }
    if (!MovedWithTheHost(parent)) {
        LetGoOfPinnedWindow(window);
        return;
    }
    if (WindowAnswers(window)) {
        MovePinnedWindow(window, host);
    }
}

}  // namespace

void FollowDesktopHost(HWND host)
{
    if (!host || ProgramIsClosing() || CrashGiveBackRunning() || RegistrationUnderWay()) {
        return;
    }
    ForEachPinned(FollowOne, host);
    NoteDesktopHost(host);
}

void CheckDesktopHost()
{
    if (ProgramIsClosing() || RegistrationUnderWay()) {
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
    s_watch.notifyWindow = notifyWindow;
    s_watch.notifyMessage = message;
    const DWORD flags = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;
    s_watch.hooks[0] = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnDesktopEvent, 0, 0, flags);
    s_watch.hooks[1] =
        SetWinEventHook(EVENT_OBJECT_PARENTCHANGE, EVENT_OBJECT_PARENTCHANGE, nullptr, OnDesktopEvent, 0, 0, flags);
}

void StopWatchingDesktop()
{
    for (HWINEVENTHOOK& hook : s_watch.hooks) {
        if (hook) {
            UnhookWinEvent(hook);
        }
        hook = nullptr;
    }
    s_watch.notifyWindow = nullptr;
}
