#include "pinning/crash_give_back.h"

#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"

namespace {

// A window that does not answer within this is left to the record.
constexpr UINT kCrashAnswerTimeout = 200;
// The process ends this long after the crash began at the latest, whatever
// the windows do: a program that stops answering in the middle of being
// given back must not hold the dying process.
constexpr DWORD kCrashDeadline = 900;
// What the give-back itself may use of it; the rest is for ending.
constexpr DWORD kCrashGiveBackTime = 800;

LONG g_crashing = 0;
// Made at start: after a crash, nothing is allocated and the crashed
// thread's stack (perhaps overflowed) is not needed for the give-back.
HANDLE g_crashBegan = nullptr;
HANDLE g_givenBack = nullptr;

DWORD WINAPI WatchForCrash(LPVOID)
{
    WaitForSingleObject(g_crashBegan, INFINITE);
    GiveBackAnsweringWindowsAfterCrash(kCrashAnswerTimeout, kCrashGiveBackTime);
    SetEvent(g_givenBack);
    return 0;
}

}  // namespace

LONG WINAPI GiveBackPinnedWindowsOnCrash(EXCEPTION_POINTERS* exception)
{
    // Once only, even when several threads fail together.
    if (InterlockedExchange(&g_crashing, 1) != 0) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    // The other threads go on meanwhile: none of them may rewrite the record
    // or let a window go that the give-back has made top-level half-way.
    if (g_pinning) {
        InterlockedExchange(&g_pinning->Crashing, 1);
        g_pinning->Closing = 1;
    }
    if (g_crashBegan && g_givenBack) {
        SetEvent(g_crashBegan);
        WaitForSingleObject(g_givenBack, kCrashDeadline);
    } else {
        GiveBackAnsweringWindowsAfterCrash(kCrashAnswerTimeout, kCrashGiveBackTime);
    }
    // Ends the process here: a crash dialog would keep it, and the windows
    // that did not answer, waiting for nobody. The record keeps those.
    const DWORD code = exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 1;
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

void InstallCrashGiveBack()
{
    if (!g_crashBegan) {
        g_crashBegan = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_givenBack = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE watcher = g_crashBegan && g_givenBack
                             ? CreateThread(nullptr, 64 * 1024, WatchForCrash, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                            nullptr)
                             : nullptr;
        if (watcher) {
            CloseHandle(watcher);
        } else {
            // Without its own thread the give-back runs on the crashed one.
            if (g_crashBegan) {
                CloseHandle(g_crashBegan);
            }
            if (g_givenBack) {
                CloseHandle(g_givenBack);
            }
            g_crashBegan = nullptr;
            g_givenBack = nullptr;
        }
    }
    SetUnhandledExceptionFilter(GiveBackPinnedWindowsOnCrash);
}
