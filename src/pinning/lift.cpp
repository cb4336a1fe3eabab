#include "pinning/lift.h"

#include "pinning/desktop_attach.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"
#include "pinning/shell_watch.h"
#include "pinning/window_answers.h"

namespace {

// The lift's SetForegroundWindow reaches the window's thread a moment
// later: until the window has been seen in front, or this long has passed,
// another window in front does not sink it.
constexpr DWORD kInFrontGrace = 1000;
// A sink waiting for a program that did not answer asks it only briefly.
constexpr DWORD kSinkRetryQuestion = 50;

struct LiftState {
    HWND window;  // lifted, or on its way up; null: none
    // Its styles while pinned, read just before the lift: what the sink gives back.
    LONG pinnedExStyle;
    LONG pinnedStyle;
    bool up;          // the lift's call has ended
    bool seenInFront;
    bool sinkWanted;
    DWORD upAt;
};

struct LiftWatch {
    HWINEVENTHOOK hooks[2];  // the foreground changed; a window is being minimized
    HWND notifyWindow;
    UINT notifyMessage;
};

LiftState s_lift;
LiftWatch s_watch;

// Out of context: this runs inside the main thread's message retrieval,
// perhaps deep in another operation, so it only asks for a check.
void CALLBACK OnLiftEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG, DWORD, DWORD)
{
    if (!s_watch.notifyWindow || objectId != OBJID_WINDOW) {
        return;
    }
    if (event == EVENT_SYSTEM_MINIMIZESTART && window != s_lift.window) {
        return;
    }
    PostMessageW(s_watch.notifyWindow, s_watch.notifyMessage, 0, 0);
}

void StartHooks()
{
    if (s_watch.hooks[0] || !s_watch.notifyWindow) {
        return;
    }
    // Lowpane's own menu taking the front counts too: no skipping of our process.
    s_watch.hooks[0] = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, OnLiftEvent, 0, 0,
                                       WINEVENT_OUTOFCONTEXT);
    s_watch.hooks[1] = SetWinEventHook(EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZESTART, nullptr, OnLiftEvent,
                                       0, 0, WINEVENT_OUTOFCONTEXT);
}

void StopHooks()
{
    for (HWINEVENTHOOK& hook : s_watch.hooks) {
        if (hook) {
            UnhookWinEvent(hook);
        }
        hook = nullptr;
    }
}

void ForgetLift()
{
    s_lift = LiftState{};
    StopHooks();
}

// The window in front is the lifted one, or a window it owns (its dialog,
// an input method's window of its own).
bool IsInFront(HWND window)
{
    HWND front = GetForegroundWindow();
    return front && (front == window || GetAncestor(front, GA_ROOTOWNER) == window);
}

// The lifted window's entry, as long as it is still Lowpane's and lifted.
bool LiftedEntry(RegisteredWindow* entry)
{
    return s_lift.window && FindPinnedWindow(s_lift.window, entry) && entry->place == PinnedPlace::Lifted;
}

void TrySink()
{
    RegisteredWindow entry = {};
    if (!LiftedEntry(&entry)) {
        ForgetLift();
        return;
    }
    const bool triedBefore = s_lift.sinkWanted;
    s_lift.sinkWanted = true;
    // Busy (its lift still running): tried again once that call has ended.
    if (entry.job || ProgramIsClosing()) {
        return;
    }
    // The end of a silent shell's process would take the window along from
    // under its desktop: it stays up and sinks once the shell answers again.
    if (ShellIsSilent()) {
        return;
    }
    HWND host = FindDesktopHost();
    if (!host || IsHungAppWindow(entry.handle) ||
        !WindowAnswersWithin(entry.handle, triedBefore ? kSinkRetryQuestion : kAnswerTimeout)) {
        return;
    }
    // The job gives back the styles it had while pinned, not the saved ones.
    RegisteredWindow pinned = entry;
    pinned.savedExStyle = s_lift.pinnedExStyle;
    pinned.savedStyle = s_lift.pinnedStyle;
    RunLiftJob(entry.handle, ForeignJobKind::Sink, pinned, host);
}

}  // namespace

void WatchLiftFrom(HWND notifyWindow, UINT message)
{
    s_watch.notifyWindow = notifyWindow;
    s_watch.notifyMessage = message;
}

bool LiftPinnedWindow(HWND window)
{
    if (ProgramIsClosing() || !window) {
        return false;
    }
    if (s_lift.window) {
        TrySink();
        if (s_lift.window) {
            return false;
        }
    }
    RegisteredWindow entry = {};
    if (!FindPinnedWindow(window, &entry) || entry.job || entry.releaseWanted || entry.place != PinnedPlace::UnderHost ||
        !IsUnderDesktopHost(window) || IsIconic(window) || !WindowAnswers(window)) {
        return false;
    }
    // The question let messages in: look again.
    if (!FindPinnedWindow(window, &entry) || entry.job || entry.place != PinnedPlace::UnderHost || s_lift.window) {
        return false;
    }
    s_lift = LiftState{};
    s_lift.window = window;
    s_lift.pinnedExStyle = GetWindowLongW(window, GWL_EXSTYLE);
    s_lift.pinnedStyle = GetWindowLongW(window, GWL_STYLE);
    // On disk before the window changes: a start after a kill gives it back
    // from the front instead of looking for it under the host.
    NoteLifted(window, true);
    StartHooks();
    RunLiftJob(window, ForeignJobKind::Lift, entry, nullptr);
    // No job could be had (or the window left meanwhile): nothing changed on it.
    RegisteredWindow now = {};
    if (window == s_lift.window && !s_lift.up && (!FindPinnedWindow(window, &now) || !now.job)) {
        NoteLifted(window, false);
        ForgetLift();
        return false;
    }
    return true;
}

void SinkLiftedWindow()
{
    if (s_lift.window) {
        TrySink();
    }
}

HWND LiftedWindow()
{
    return s_lift.window;
}

void CheckLiftedWindow()
{
    if (!s_lift.window) {
        return;
    }
    RegisteredWindow entry = {};
    // Released, given back or closed meanwhile (the table drops a closed one).
    if (!LiftedEntry(&entry) || !IsWindow(entry.handle)) {
        ForgetLift();
        return;
    }
    if (!s_lift.up || ProgramIsClosing()) {
        return;
    }
    if (!s_lift.sinkWanted) {
        const bool inFront = IsInFront(entry.handle);
        s_lift.seenInFront = s_lift.seenInFront || inFront;
        const bool turnedAway = !inFront && (s_lift.seenInFront || GetTickCount() - s_lift.upAt > kInFrontGrace);
        if (!turnedAway && !IsIconic(entry.handle)) {
            return;
        }
    }
    TrySink();
}

void FinishLiftJob(HWND window, ForeignJobKind kind)
{
    if (window != s_lift.window) {
        return;
    }
    if (kind == ForeignJobKind::Lift) {
        s_lift.up = true;
        s_lift.upAt = GetTickCount();
        if (s_lift.sinkWanted) {
            TrySink();
        }
        return;
    }
    // Put back above by its own program on the way: tried again.
    if (!IsUnderDesktopHost(window)) {
        s_lift.sinkWanted = true;
        return;
    }
    NoteLifted(window, false);
    ForgetLift();
}

void StopLift()
{
    StopHooks();
    s_watch.notifyWindow = nullptr;
}

void ResetLift()
{
    StopLift();
    s_lift = LiftState{};
}
