// Whether another program's window answers, asked before Lowpane makes a
// call that waits for that program.
#pragma once

#include <windows.h>

// How long one window is given to answer.
constexpr DWORD kAnswerTimeout = 500;

// One window, asked now. A window that is gone does not answer.
bool WindowAnswers(HWND window);
// The same with a time-out of its own.
bool WindowAnswersWithin(HWND window, DWORD timeout);

// A walk over many windows asks each program's thread at most once, and
// once `budget` milliseconds are spent waiting, gives each further thread
// only a short time: a few hung programs cannot hold the walk up for long.
constexpr int kMaxHungThreads = 64;

struct AnswerWalk {
    DWORD hungThreads[kMaxHungThreads];
    int hungCount;
    DWORD start;
    DWORD budget;
};

void BeginAnswerWalk(AnswerWalk* walk, DWORD budget);
bool WindowAnswersInWalk(AnswerWalk* walk, HWND window);
