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

// A walk over many windows asks each program's thread at most once: one
// that did not answer speaks for its other windows.
constexpr int kMaxHungThreads = 64;
