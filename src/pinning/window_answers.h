// Whether another program's window answers, asked before Lowpane makes a
// call that waits for that program, and what a walk over many windows may
// lose waiting for such answers.
#pragma once

#include <windows.h>

// How long one window is given to answer.
constexpr DWORD kAnswerTimeout = 500;

// One window, asked now. A window that is gone does not answer.
bool WindowAnswers(HWND window);
// The same with a time-out of its own.
bool WindowAnswersWithin(HWND window, DWORD timeout);

// A walk over many windows asks each program's thread at most once: one
// that did not answer speaks for its other windows.
constexpr int kMaxHungThreads = 64;

// What a walk over many windows may lose waiting for programs that did not
// answer in time. Once it is spent, each further window gets only a moment.
struct WaitBudget {
    DWORD total;
    DWORD lost;
    DWORD hungThreads[kMaxHungThreads];  // threads that did not answer: their other windows are passed over
    int hungCount;
};

WaitBudget StartBudget(DWORD total);
// What a step that would wait `most` may wait now (no budget: `most`).
DWORD Allowed(const WaitBudget* budget, DWORD most);
// The time since `since` was lost waiting.
void Lose(WaitBudget* budget, DWORD since);
void NoteHung(WaitBudget* budget, DWORD thread);
// The window answers within what the budget allows; a thread known not to
// answer is not asked again.
bool Answers(WaitBudget* budget, HWND window);
