#include "pinning/crash_give_back.h"

#include "pinning/finish_giving_back.h"
#include "pinning/foreign_calls.h"
#include "pinning/window_answers.h"
#include "pinning/window_identity.h"

namespace {

// A window that does not answer within this is left to the record.
constexpr UINT kCrashAnswerTimeout = 200;
// The process ends this long after the crash began at the latest, whatever
// the windows do: a program that stops answering in the middle of being
// given back must not hold the dying process.
constexpr DWORD kCrashDeadline = 900;
// What the give-back itself may use of it; the rest is for ending.
constexpr DWORD kCrashGiveBackTime = 800;

// What the give-back needs of one pinned window.
struct SnapshotWindow {
    HWND handle;
    LONG savedExStyle;
    LONG savedStyle;
    WINDOWPLACEMENT placement;
    DWORD processId;
    DWORD threadId;
    ULONGLONG processStart;
    bool busy;
};

struct Snapshot {
    int count;
    SnapshotWindow windows[1];  // `count` of them
};

// Written only by the main thread, read by the give-back once a crash has begun.
Snapshot* volatile s_snapshot = nullptr;
volatile LONG s_crashing = 0;
// Made at start: after a crash, nothing is allocated and the crashed
// thread's stack (perhaps overflowed) is not needed for the give-back.
HANDLE s_crashBegan = nullptr;
HANDLE s_givenBack = nullptr;

// What the give-back could not finish is left to the finisher, which
// waits for this process to end and takes the record over.
void GiveBackAndHandOver()
{
    if (GiveBackSnapshotWindows(kCrashAnswerTimeout, kCrashGiveBackTime) > 0) {
        StartFinisher();
    }
}

DWORD WINAPI WatchForCrash(LPVOID)
{
    WaitForSingleObject(s_crashBegan, INFINITE);
    GiveBackAndHandOver();
    SetEvent(s_givenBack);
    return 0;
}

RegisteredWindow EntryOf(const SnapshotWindow& window)
{
    RegisteredWindow entry = {};
    entry.handle = window.handle;
    entry.savedExStyle = window.savedExStyle;
    entry.savedStyle = window.savedStyle;
    entry.placement = window.placement;
    entry.processId = window.processId;
    entry.threadId = window.threadId;
    entry.processStart = window.processStart;
    return entry;
}

}  // namespace

bool CrashGiveBackRunning()
{
    return InterlockedCompareExchange(&s_crashing, 0, 0) != 0;
}

void PublishCrashSnapshot(const RegisteredWindow* entries, int count)
{
    if (CrashGiveBackRunning()) {
        return;
    }
    Snapshot* next = nullptr;
    if (count > 0) {
        const SIZE_T bytes = sizeof(Snapshot) + static_cast<SIZE_T>(count - 1) * sizeof(SnapshotWindow);
        next = static_cast<Snapshot*>(HeapAlloc(GetProcessHeap(), 0, bytes));
        // Without memory the last snapshot stays: the record covers the rest.
        if (!next) {
            return;
        }
        next->count = count;
        for (int i = 0; i < count; ++i) {
            const RegisteredWindow& entry = entries[i];
            next->windows[i] = SnapshotWindow{entry.handle,   entry.savedExStyle, entry.savedStyle,
                                              entry.placement, entry.processId,   entry.threadId,
                                              entry.processStart, entry.job != 0};
        }
    }
    Snapshot* previous =
        static_cast<Snapshot*>(InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&s_snapshot), next));
    // A give-back that began meanwhile may be reading the previous block:
    // it is left to the ending process.
    if (previous && !CrashGiveBackRunning()) {
        HeapFree(GetProcessHeap(), 0, previous);
    }
}

void ResetCrashSnapshot()
{
    PublishCrashSnapshot(nullptr, 0);
}

int GiveBackSnapshotWindows(UINT answerTimeout, DWORD deadline)
{
    const DWORD start = GetTickCount();
    const Snapshot* snapshot = static_cast<const Snapshot*>(
        InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&s_snapshot), nullptr, nullptr));
    if (!snapshot) {
        return 0;
    }
    int left = 0;
    for (int index = 0; index < snapshot->count; ++index) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= deadline) {
            return left + snapshot->count - index;
        }
        const DWORD timeLeft = deadline - spent;
        const RegisteredWindow entry = EntryOf(snapshot->windows[index]);
        // A busy or hung window would hold the ending process; the record keeps it.
        if (!StillBelongsTo(entry)) {
            continue;
        }
        if (snapshot->windows[index].busy ||
            !WindowAnswersWithin(entry.handle, answerTimeout < timeLeft ? answerTimeout : timeLeft)) {
            ++left;
            continue;
        }
        // Each on a worker: one that stops answering half-way leaves the
        // others their turn.
        const DWORD used = GetTickCount() - start;
        if (!RunDetachWithin(entry, used < deadline ? deadline - used : 0)) {
            ++left;
        }
    }
    return left;
}

LONG WINAPI GiveBackPinnedWindowsOnCrash(EXCEPTION_POINTERS* exception)
{
    // Once only, even when several threads fail together.
    if (InterlockedExchange(&s_crashing, 1) != 0) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    // The other threads go on meanwhile: none of them may rewrite the record
    // or let a window go that the give-back has made top-level half-way.
    MarkProgramClosing();
    if (s_crashBegan && s_givenBack) {
        SetEvent(s_crashBegan);
        WaitForSingleObject(s_givenBack, kCrashDeadline);
    } else {
        GiveBackAndHandOver();
    }
    // Ends the process here: a crash dialog would keep it, and the windows
    // that did not answer, waiting for nobody. The record keeps those.
    const DWORD code = exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 1;
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

void InstallCrashGiveBack()
{
    if (!s_crashBegan) {
        s_crashBegan = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        s_givenBack = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE watcher = s_crashBegan && s_givenBack
                             ? CreateThread(nullptr, 64 * 1024, WatchForCrash, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                            nullptr)
                             : nullptr;
        if (watcher) {
            CloseHandle(watcher);
        } else {
            // Without its own thread the give-back runs on the crashed one.
            if (s_crashBegan) {
                CloseHandle(s_crashBegan);
            }
            if (s_givenBack) {
                CloseHandle(s_givenBack);
            }
            s_crashBegan = nullptr;
            s_givenBack = nullptr;
        }
    }
    SetUnhandledExceptionFilter(GiveBackPinnedWindowsOnCrash);
}
