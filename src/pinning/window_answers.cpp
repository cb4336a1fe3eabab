#include "pinning/window_answers.h"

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

namespace {

// What a window still gets once the budget is spent: an answering program
// replies well within it.
constexpr DWORD kShortWait = 100;

bool IsKnownHung(const WaitBudget* budget, DWORD thread)
{
    for (int i = 0; budget && i < budget->hungCount; ++i) {
        if (budget->hungThreads[i] == thread) {
            return true;
        }
    }
    return false;
}

}  // namespace

WaitBudget StartBudget(DWORD total)
{
    WaitBudget budget = {};
    budget.total = total;
    return budget;
}

DWORD Allowed(const WaitBudget* budget, DWORD most)
{
    if (!budget) {
        return most;
    }
    const DWORD left = budget->lost < budget->total ? budget->total - budget->lost : 0;
    if (left < kShortWait) {
        return kShortWait < most ? kShortWait : most;
    }
    return left < most ? left : most;
}

void Lose(WaitBudget* budget, DWORD since)
{
    if (budget) {
        budget->lost += GetTickCount() - since;
    }
}

void NoteHung(WaitBudget* budget, DWORD thread)
{
    if (budget && thread != 0 && budget->hungCount < kMaxHungThreads) {
        budget->hungThreads[budget->hungCount++] = thread;
    }
}

bool Answers(WaitBudget* budget, HWND window)
{
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    // All windows of a thread share its queue: one that did not answer speaks for the rest.
    if (thread == 0 || IsKnownHung(budget, thread)) {
        return false;
    }
    const DWORD asked = GetTickCount();
    if (WindowAnswersWithin(window, Allowed(budget, kAnswerTimeout))) {
        return true;
    }
    Lose(budget, asked);
    NoteHung(budget, thread);
    return false;
}
