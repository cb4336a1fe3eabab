#include "pinning/shell_watch.h"

#include <new>

#include "pinning/crash_give_back.h"
#include "pinning/desktop_attach.h"
#include "pinning/desktop_restart.h"
#include "pinning/foreign_calls.h"
#include "pinning/pinning_notices.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"
#include "pinning/window_answers.h"
#include "pinning/window_identity.h"

DWORD g_shellCalmTime = kShellCalmTime;

namespace {

// What lifting or putting back every window may wait for their programs
// on the main thread. Small, so that the calls on many windows run side
// by side (each job then finishes when its worker reports); a window left
// over is taken at the next outcome.
constexpr DWORD kShellMovesWaitBudget = 300;
// How long the stop waits for the watcher to end.
constexpr DWORD kStopWait = 50;

// The watcher's input: fixed at its start but for the host to ask, which
// the main thread replaces. Once told to stop, the watcher owns it and
// frees it as it ends: it may still be waiting for a hung host then.
struct WatcherInput {
    HWND receiver;
    UINT message;
    HANDLE stop;
    HWND volatile target;  // null: nothing pinned, nothing asked
};

// A process id repeats: its start tells two shells apart.
struct ShellIdentity {
    DWORD processId;
    ULONGLONG processStart;
};

bool operator==(const ShellIdentity& a, const ShellIdentity& b)
{
    return a.processId == b.processId && a.processStart == b.processStart;
}

// The main thread's decisions and what they are made from.
struct ShellWatchState {
    WatcherInput* input;
    HANDLE thread;
    HWND asked;            // the host the watcher asks now
    DWORD lastAnswerAt;    // of the host asked; its setting when none yet
    bool answering;        // an unbroken run of answers since answeringSince
    DWORD answeringSince;
    int misses;            // questions unanswered in a row
    HWND liftedFrom;       // the host the waiting windows left
    ShellIdentity liftedShell;
    ShellIdentity shell;  // the shell's process as last seen
    bool seenShell;
    DWORD changes[kShellRestartsInLoop];  // ticks of the last changes of the shell's process
    int changeCount;
    DWORD lastChangeAt;
    bool loopHeld;  // after a crash loop: no program pins until calm
};

ShellWatchState s_watch;

DWORD WINAPI WatchShellThread(LPVOID context)
{
    WatcherInput* input = static_cast<WatcherInput*>(context);
    for (;;) {
        const DWORD began = GetTickCount();
        HWND host = static_cast<HWND>(
            InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&input->target), nullptr, nullptr));
        if (host) {
            DWORD_PTR result = 0;
            const bool answered =
                SendMessageTimeoutW(host, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kShellQuestionTimeout, &result) != 0;
            PostMessageW(input->receiver, input->message, answered ? 1 : 0, reinterpret_cast<LPARAM>(host));
        }
        // Paced from the question's start: a question that was turned away
        // at once (a hung thread) still stands for a whole interval.
        const DWORD spent = GetTickCount() - began;
        const DWORD pause = spent < kShellQuestionInterval ? kShellQuestionInterval - spent : 0;
        if (WaitForSingleObject(input->stop, pause) != WAIT_TIMEOUT) {
            CloseHandle(input->stop);
            delete input;
            return 0;
        }
    }
}

void Ask(HWND host)
{
    if (host == s_watch.asked) {
        return;
    }
    s_watch.asked = host;
    s_watch.misses = 0;
    s_watch.answering = false;
    // Silence counts from here: a host never asked has not been silent.
    s_watch.lastAnswerAt = GetTickCount();
    if (s_watch.input) {
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&s_watch.input->target), host);
    }
}

ShellIdentity CurrentShell()
{
    ShellIdentity shell = {ShellProcessId(), 0};
    if (shell.processId != 0) {
        shell.processStart = ProcessStartTime(shell.processId);
    }
    return shell;
}

// True when a shell process other than the last one seen has its shell
// window now; a change after the first shell counts towards a loop.
bool NoteShellProcess()
{
    const ShellIdentity now = CurrentShell();
    if (now.processId == 0 || (s_watch.seenShell && now == s_watch.shell)) {
        return false;
    }
    const bool restart = s_watch.seenShell;
    s_watch.shell = now;
    s_watch.seenShell = true;
    if (restart) {
        const DWORD tick = GetTickCount();
        for (int i = kShellRestartsInLoop - 1; i > 0; --i) {
            s_watch.changes[i] = s_watch.changes[i - 1];
        }
        s_watch.changes[0] = tick;
        if (s_watch.changeCount < kShellRestartsInLoop) {
            ++s_watch.changeCount;
        }
        s_watch.lastChangeAt = tick;
    }
    return true;
}

bool InCrashLoop()
{
    return s_watch.changeCount >= kShellRestartsInLoop &&
           s_watch.changes[0] - s_watch.changes[kShellRestartsInLoop - 1] <= kShellLoopSpan;
}

void CountWaiting(const RegisteredWindow& entry, void* context)
{
    if (entry.place == PinnedPlace::WaitingForShell) {
        ++*static_cast<int*>(context);
    }
}

void CountExisting(const RegisteredWindow& entry, void* context)
{
    if (IsWindow(entry.handle)) {
        ++*static_cast<int*>(context);
    }
}

void CountLifting(const RegisteredWindow& entry, void* context)
{
    if (entry.job && ForeignJobKindOf(entry.job) == ForeignJobKind::LiftForShell) {
        ++*static_cast<int*>(context);
    }
}

int WaitingCount()
{
    int waiting = 0;
    ForEachPinned(CountWaiting, &waiting);
    return waiting;
}

// Waiting, or on the way up: a lift held by the window's own program ends
// in waiting too, and only the host they left brings it back.
bool AnyWindowAway()
{
    int away = WaitingCount();
    ForEachPinned(CountLifting, &away);
    return away > 0;
}

// Under a window of the shell's process: that process's end takes it along.
bool UnderTheShell(HWND window, HWND host)
{
    const HWND parent = GetAncestor(window, GA_PARENT);
    if (!parent || parent == GetDesktopWindow()) {
        return false;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(parent, &processId);
    return parent == host || (processId != 0 && processId == s_watch.shell.processId);
}

struct ShellMoves {
    WaitBudget budget;
    HWND host;
};

void LiftOne(const RegisteredWindow& entry, void* context)
{
    ShellMoves* moves = static_cast<ShellMoves*>(context);
    if (entry.place == PinnedPlace::UnderHost && !entry.job && IsWindow(entry.handle) &&
        UnderTheShell(entry.handle, moves->host)) {
        LiftPinnedWindowForShell(entry.handle, &moves->budget);
    }
}

void PutBackOne(const RegisteredWindow& entry, void* context)
{
    ShellMoves* moves = static_cast<ShellMoves*>(context);
    if (entry.place == PinnedPlace::WaitingForShell && !entry.job && IsWindow(entry.handle)) {
        PutBackAfterShellWait(entry.handle, &moves->budget);
    }
}

// Each time it is still silent, whatever is left under it goes up: a
// window busy a moment ago is free now.
void LiftAll(HWND host)
{
    if (!s_watch.liftedFrom) {
        s_watch.liftedFrom = host;
        s_watch.liftedShell = s_watch.shell;
    }
    ShellMoves moves = {StartBudget(kShellMovesWaitBudget), host};
    ForEachPinned(LiftOne, &moves);
}

void PutBackAll()
{
    ShellMoves moves = {StartBudget(kShellMovesWaitBudget), nullptr};
    ForEachPinned(PutBackOne, &moves);
    if (!AnyWindowAway()) {
        s_watch.liftedFrom = nullptr;
    }
}

// Given back for good: released as by the user (so automatic pinning
// leaves them alone), out of the table and the record.
void EndCrashLoop()
{
    // Those gone with a desktop have nothing to give back.
    int givenBack = 0;
    ForEachPinned(CountExisting, &givenBack);
    s_watch.loopHeld = true;
    s_watch.changeCount = 0;
    s_watch.liftedFrom = nullptr;
    UnregisterAll();
    if (givenBack > 0) {
        NoticeShellCrashLoop(givenBack);
    }
}

void ShellChanged()
{
    if (InCrashLoop()) {
        EndCrashLoop();
        return;
    }
    // Those that waited go under the new desktop first, side by side; then
    // those gone with the old one are told of, and the record's are taken.
    if (s_watch.liftedFrom && FindDesktopHost()) {
        PutBackAll();
    }
    TakeStockAfterDesktopRestart();
}

bool Busy()
{
    return ProgramIsClosing() || CrashGiveBackRunning();
}

}  // namespace

void StartShellWatch(HWND receiver, UINT message)
{
    StopShellWatch();
    NoteShellProcess();
    WatcherInput* input = new (std::nothrow) WatcherInput();
    if (!input) {
        return;
    }
    input->receiver = receiver;
    input->message = message;
    input->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    input->target = nullptr;
    HANDLE thread =
        input->stop ? CreateThread(nullptr, 64 * 1024, WatchShellThread, input, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)
                    : nullptr;
    if (!thread) {
        // No watcher: the windows stay pinned as they were before it existed.
        if (input->stop) {
            CloseHandle(input->stop);
        }
        delete input;
        return;
    }
    s_watch.input = input;
    s_watch.thread = thread;
    s_watch.asked = nullptr;
}

void StopShellWatch()
{
    if (!s_watch.input) {
        return;
    }
    // The last touch of the input: the watcher frees it from here on.
    SetEvent(s_watch.input->stop);
    // A moment, not a whole question: the exit must not wait for a hung shell.
    WaitForSingleObject(s_watch.thread, kStopWait);
    CloseHandle(s_watch.thread);
    s_watch.input = nullptr;
    s_watch.thread = nullptr;
    s_watch.asked = nullptr;
}

void OnShellAnswer(WPARAM answered, LPARAM hostValue)
{
    HWND host = reinterpret_cast<HWND>(hostValue);
    // A late outcome of a host no longer asked says nothing.
    if (Busy() || !host || host != s_watch.asked) {
        return;
    }
    const DWORD now = GetTickCount();
    if (answered) {
        s_watch.misses = 0;
        s_watch.lastAnswerAt = now;
        if (!s_watch.answering) {
            s_watch.answering = true;
            s_watch.answeringSince = now;
        }
        if (s_watch.liftedFrom == host && now - s_watch.answeringSince >= kShellAnswersBeforePutBack) {
            PutBackAll();
        }
        return;
    }
    s_watch.answering = false;
    ++s_watch.misses;
    // Two questions in a row, each given its whole time, and the silence
    // long enough: a busy moment of the shell is no hang.
    if (s_watch.misses >= 2 && now - s_watch.lastAnswerAt >= kShellSilenceBeforeLift) {
        LiftAll(host);
    }
}

void WatchShell()
{
    if (Busy()) {
        Ask(nullptr);
        return;
    }
    if (NoteShellProcess()) {
        ShellChanged();
    }
    if (s_watch.loopHeld && GetTickCount() - s_watch.lastChangeAt >= g_shellCalmTime) {
        s_watch.loopHeld = false;
    }
    const bool waiting = s_watch.liftedFrom && AnyWindowAway();
    if (!waiting) {
        s_watch.liftedFrom = nullptr;
    }
    // The host they left is gone while the shell's process lives on (it
    // made its desktop anew): the answers of the new one bring them back.
    if (waiting && s_watch.shell == s_watch.liftedShell && !IsWindow(s_watch.liftedFrom)) {
        if (HWND host = FindDesktopHost()) {
            s_watch.liftedFrom = host;
        }
    }
    // Another shell's desktop is up: the waiting windows go under it now.
    if (waiting && !(s_watch.shell == s_watch.liftedShell) && FindDesktopHost()) {
        PutBackAll();
    }
    HWND target = nullptr;
    if (PinnedWindowCount() > 0) {
        // The host they left is asked while it lives: its answers bring them back.
        target = s_watch.liftedFrom && IsWindow(s_watch.liftedFrom) ? s_watch.liftedFrom : FindDesktopHost();
    }
    Ask(target);
}

void TakeStockIfShellChanged()
{
    if (!Busy() && NoteShellProcess()) {
        ShellChanged();
    }
}

bool ShellTakesNewPins()
{
    if (s_watch.loopHeld && GetTickCount() - s_watch.lastChangeAt >= g_shellCalmTime) {
        s_watch.loopHeld = false;
    }
    return !s_watch.loopHeld && !s_watch.liftedFrom;
}

bool AnyWindowWaitsForShell()
{
    return WaitingCount() > 0;
}

bool ShellIsSilent()
{
    // The silence of OnShellAnswer's lift, also when no window was left to lift.
    return s_watch.liftedFrom ||
           (s_watch.misses >= 2 && GetTickCount() - s_watch.lastAnswerAt >= kShellSilenceBeforeLift);
}

void ResetShellWatch()
{
    StopShellWatch();
    s_watch = ShellWatchState{};
    g_shellCalmTime = kShellCalmTime;
}
