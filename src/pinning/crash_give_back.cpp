#include "pinning/crash_give_back.h"

#include "pinning/registered_windows.h"

namespace {

// A window that does not answer within this is left to the record.
constexpr UINT kCrashAnswerTimeout = 200;

LONG g_crashing = 0;

}  // namespace

LONG WINAPI GiveBackPinnedWindowsOnCrash(EXCEPTION_POINTERS*)
{
    // Once only, even when several threads fail together.
    if (InterlockedExchange(&g_crashing, 1) != 0) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    GiveBackAnsweringWindowsAfterCrash(kCrashAnswerTimeout);
    // Ends the process here: a crash dialog would keep it, and the windows
    // that did not answer, waiting for nobody.
    return EXCEPTION_EXECUTE_HANDLER;
}

void InstallCrashGiveBack()
{
    SetUnhandledExceptionFilter(GiveBackPinnedWindowsOnCrash);
}
