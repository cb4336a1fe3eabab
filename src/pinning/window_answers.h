// Whether another program's window answers, asked before Lowpane makes a
// call that waits for that program, and what a walk over many windows may
// lose waiting for such answers.
#pragma once

#include <windows.h>

// How long one window is given to answer.
constexpr DWORD kAnswerTimeout = 500;

// One window, asked now, unless its thread is known not to answer (a
// question or a call on one of its windows has not come back). A window
// that is gone does not answer.
bool WindowAnswers(HWND window);
// Asked now with a time-out of its own, whatever is known of its thread.
bool WindowAnswersWithin(HWND window, DWORD timeout);

// A thread that did not answer stays noted as not answering, across
// commands, until it answers the question it was left with (sent with a
// callback, so nothing waits for it); meanwhile its windows are passed over.
bool ThreadKnownNotToAnswer(DWORD thread);
// The same for a window's thread (and a gone window); a note kept long is
// given a fresh question through this window.
bool WindowKnownNotToAnswer(HWND window);
// Threads noted at most (beyond that, the oldest note goes).
constexpr int kMaxNotedThreads = 1024;

// What one command as a whole may lose waiting for programs that do not
// answer; once it is spent, a window not known to answer is passed over
// and a call is started without being waited for.
struct WaitBudget {
    DWORD total;
    DWORD lost;
    unsigned round;  // the questions of this command
};

// What a command waits for other programs at most: with its own work on
// top, the tray answers within 1 s of any command.
constexpr DWORD kCommandWaitBudget = 750;

WaitBudget StartBudget(DWORD total);
// What a step that would wait `most` may wait now (no budget: `most`).
DWORD Allowed(const WaitBudget* budget, DWORD most);
// The time since `since` was lost waiting.
void Lose(WaitBudget* budget, DWORD since);
// Asks the threads of all these windows at once, each once, waiting at most
// what the budget allows for all their answers together; what answered
// then counts as answering for the rest of the command. A lone window is
// left to Answers, one plain question being quicker than a callback.
void AskTogether(WaitBudget* budget, const HWND* windows, int count);
// The window answers within what the budget allows; a thread known not to
// answer is not asked again, one that answered in this command not either.
bool Answers(WaitBudget* budget, HWND window);

// Giving a visible window back waits for the active window's thread: Wine's
// SetParent shows a window that becomes top-level again with activation,
// which sends WM_NCACTIVATE to the window active before it. While that one
// does not answer, the window would be left top-level and hidden half-way:
// true then, and the window stays pinned until it does.
bool ActiveWindowHoldsGiveBack(WaitBudget* budget, HWND window);

// Forgets every note (tests).
void ResetWindowAnswers();
