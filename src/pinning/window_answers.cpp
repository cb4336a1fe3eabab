#include "pinning/window_answers.h"

namespace {

// What a thread that did not answer still gets once the walk's budget is spent.
constexpr DWORD kShortAnswerTimeout = 50;

bool IsKnownHung(const AnswerWalk& walk, DWORD thread)
{
    for (int i = 0; i < walk.hungCount; ++i) {
        if (walk.hungThreads[i] == thread) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool WindowAnswersWithin(HWND window, DWORD timeout)
{
    if (!IsWindow(window)) {
        return false;
    }
    // Messages sent to this thread meanwhile are still handled, so a program
    // that is itself waiting for Lowpane answers too.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeout, &result) != 0;
}

bool WindowAnswers(HWND window)
{
    return WindowAnswersWithin(window, kAnswerTimeout);
}

void BeginAnswerWalk(AnswerWalk* walk, DWORD budget)
{
    walk->hungCount = 0;
    walk->start = GetTickCount();
    walk->budget = budget;
}

bool WindowAnswersInWalk(AnswerWalk* walk, HWND window)
{
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (thread == 0) {
        return false;
    }
    // All windows of a thread share its queue: one that did not answer speaks for the rest.
    if (IsKnownHung(*walk, thread)) {
        return false;
    }
    const DWORD spent = GetTickCount() - walk->start;
    const DWORD timeout = spent < walk->budget ? kAnswerTimeout : kShortAnswerTimeout;
    if (WindowAnswersWithin(window, timeout)) {
        return true;
    }
    if (IsWindow(window) && walk->hungCount < kMaxHungThreads) {
        walk->hungThreads[walk->hungCount++] = thread;
    }
    return false;
}
