#include "pinning/window_answers.h"

#include <vector>

#include "pinning/foreign_calls.h"

namespace {

struct ThreadNote {
    DWORD thread;
    bool notAnswering;    // left with a question that has not come back
    unsigned answeredIn;  // the round whose question it answered
    unsigned askedIn;     // the round that asked it
    DWORD askedAt;        // tick of the last question left with it
};

// The main thread's own; the callbacks of the questions come on it too.
std::vector<ThreadNote> s_notes;
constexpr DWORD kAskAgainAfter = 5000;
unsigned s_round = 0;

ThreadNote* NoteOf(DWORD thread)
{
    for (ThreadNote& note : s_notes) {
        if (note.thread == thread) {
            return &note;
        }
    }
    return nullptr;
}

ThreadNote* MakeNote(DWORD thread)
{
    if (ThreadNote* note = NoteOf(thread)) {
        return note;
    }
    if (static_cast<int>(s_notes.size()) >= kMaxNotedThreads) {
        s_notes.erase(s_notes.begin());
    }
    s_notes.push_back(ThreadNote{thread, false, 0, 0, 0});
    return &s_notes.back();
}

// The question came back: the thread answers again. The data is the
// thread's id, never a pointer, so a late answer names nothing freed.
void CALLBACK Answered(HWND, UINT, ULONG_PTR thread, LRESULT)
{
    if (ThreadNote* note = NoteOf(static_cast<DWORD>(thread))) {
        note->notAnswering = false;
        note->answeredIn = note->askedIn;
    }
}

// Sent without waiting; the answer comes as a callback whenever the thread
// looks at its queue again.
bool AskWithoutWaiting(HWND window, ThreadNote* note, unsigned round)
{
    note->askedIn = round;
    note->askedAt = GetTickCount();
    return SendMessageCallbackW(window, WM_NULL, 0, 0, Answered, note->thread) != FALSE;
}

// Lets the callbacks of the questions in, and what is sent to this thread.
void TakeAnswers(DWORD milliseconds)
{
    MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_SENDMESSAGE, 0);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void NoteNotAnswering(HWND window, DWORD thread)
{
    ThreadNote* note = MakeNote(thread);
    if (note->notAnswering) {
        return;
    }
    note->notAnswering = true;
    // Left with a question of its own: its answer ends the note.
    if (!AskWithoutWaiting(window, note, note->askedIn)) {
        note->notAnswering = false;
    }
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
    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeout, &result) == 0) {
        return false;
    }
    if (ThreadNote* note = NoteOf(GetWindowThreadProcessId(window, nullptr))) {
        note->notAnswering = false;
    }
    return true;
}

bool ThreadKnownNotToAnswer(DWORD thread)
{
    const ThreadNote* note = NoteOf(thread);
    return ForeignThreadBusy(thread) || (note && note->notAnswering);
}

bool WindowKnownNotToAnswer(HWND window)
{
    const DWORD thread = IsWindow(window) ? GetWindowThreadProcessId(window, nullptr) : 0;
    if (thread == 0 || ForeignThreadBusy(thread)) {
        return true;
    }
    ThreadNote* note = NoteOf(thread);
    if (!note || !note->notAnswering) {
        return false;
    }
    // A question may be lost with the window it was sent to: another one,
    // now and then, through a window that exists.
    if (GetTickCount() - note->askedAt >= kAskAgainAfter && !AskWithoutWaiting(window, note, note->askedIn)) {
        note->notAnswering = false;
        return false;
    }
    return true;
}

bool WindowAnswers(HWND window)
{
    return Answers(nullptr, window);
}

WaitBudget StartBudget(DWORD total)
{
    WaitBudget budget = {};
    budget.total = total;
    if (++s_round == 0) {
        ++s_round;
    }
    budget.round = s_round;
    return budget;
}

DWORD Allowed(const WaitBudget* budget, DWORD most)
{
    if (!budget) {
        return most;
    }
    const DWORD left = budget->lost < budget->total ? budget->total - budget->lost : 0;
    return left < most ? left : most;
}

void Lose(WaitBudget* budget, DWORD since)
{
    if (budget) {
        budget->lost += GetTickCount() - since;
    }
}

void AskTogether(WaitBudget* budget, const HWND* windows, int count)
{
    if (count < 2) {
        return;
    }
    std::vector<DWORD> asked;
    for (int i = 0; i < count; ++i) {
        if (WindowKnownNotToAnswer(windows[i])) {
            continue;
        }
        const DWORD thread = GetWindowThreadProcessId(windows[i], nullptr);
        ThreadNote* note = MakeNote(thread);
        if (note->askedIn == budget->round) {
            continue;
        }
        if (AskWithoutWaiting(windows[i], note, budget->round)) {
            asked.push_back(thread);
        }
    }
    const DWORD start = GetTickCount();
    const DWORD most = Allowed(budget, kAnswerTimeout);
    for (;;) {
        bool allAnswered = true;
        for (DWORD thread : asked) {
            const ThreadNote* note = NoteOf(thread);
            if (note && note->answeredIn != budget->round) {
                allAnswered = false;
                break;
            }
        }
        const DWORD spent = GetTickCount() - start;
        if (allAnswered || spent >= most) {
            break;
        }
        TakeAnswers(most - spent);
    }
    bool lost = false;
    for (DWORD thread : asked) {
        ThreadNote* note = NoteOf(thread);
        // Its question is still on its way: that is the one that ends the note.
        if (note && note->answeredIn != budget->round) {
            note->notAnswering = true;
            lost = true;
        }
    }
    if (lost) {
        Lose(budget, start);
    }
}

bool Answers(WaitBudget* budget, HWND window)
{
    // All windows of a thread share its queue: one that did not answer speaks for the rest.
    if (WindowKnownNotToAnswer(window)) {
        return false;
    }
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (budget) {
        const ThreadNote* note = NoteOf(thread);
        if (note && note->answeredIn == budget->round) {
            return true;
        }
    }
    const DWORD most = Allowed(budget, kAnswerTimeout);
    if (most == 0) {
        // Nothing left to wait with: passed over, not noted.
        return false;
    }
    const DWORD asked = GetTickCount();
    if (WindowAnswersWithin(window, most)) {
        if (budget) {
            ThreadNote* note = MakeNote(thread);
            note->askedIn = budget->round;
            note->answeredIn = budget->round;
        }
        return true;
    }
    Lose(budget, asked);
    NoteNotAnswering(window, thread);
    return false;
}

void ResetWindowAnswers()
{
    s_notes.clear();
}

bool ActiveWindowHoldsGiveBack(WaitBudget* budget, HWND window)
{
    HWND active = GetForegroundWindow();
    if (!active || active == window || !IsWindowVisible(window)) {
        return false;
    }
    const DWORD thread = GetWindowThreadProcessId(active, nullptr);
    // Its own thread, or this one, is not waited for.
    if (thread == GetCurrentThreadId() || thread == GetWindowThreadProcessId(window, nullptr)) {
        return false;
    }
    return IsHungAppWindow(active) || !Answers(budget, active);
}
