// Watching the shell for the pinned windows' sake: when the shell's process
// ends, the system destroys every window under its desktop host, whichever
// program it belongs to. A crashing or restarting Explorer usually stops
// answering first; that is the moment to take the windows off its desktop.
//
// Who runs what: one watcher thread asks the host a short question every
// kShellQuestionInterval and posts each outcome to the main window; the
// main thread decides (OnShellAnswer, WatchShell) and moves the windows
// through jobs (foreign_calls.h). The watcher touches nothing but the host
// it was told to ask.
#pragma once

#include <windows.h>

// How often the host is asked, and how long one question waits.
constexpr DWORD kShellQuestionInterval = 500;
constexpr DWORD kShellQuestionTimeout = 500;
// Silent this long: the pinned windows go to the top level and wait.
constexpr DWORD kShellSilenceBeforeLift = 1000;
// The same host answers again this long: they go back under it.
constexpr DWORD kShellAnswersBeforePutBack = 2000;
// The shell's process changes this many times within kShellLoopSpan: every
// window is given back for good, and no keyword or automatic pin is made
// until the shell has kept one process for kShellCalmTime.
constexpr int kShellRestartsInLoop = 3;
constexpr DWORD kShellLoopSpan = 60000;
constexpr DWORD kShellCalmTime = 60000;

// The calm that ends a crash loop's hold on pins (tests shorten it).
extern DWORD g_shellCalmTime;

// Starts the watcher, which posts `message` to `receiver` with wParam 1
// when the host answered, 0 when it did not, and the host in lParam. The
// shell seen now is the one the program started with.
void StartShellWatch(HWND receiver, UINT message);
// Stops the watcher, waiting for it only a moment (it may be asking a hung
// host).
void StopShellWatch();

// Main thread: one outcome from the watcher.
void OnShellAnswer(WPARAM answered, LPARAM host);
// Main thread, every kDesktopCheckInterval: notices a new shell process
// (puts the waiting windows under its desktop, or trips the crash loop)
// and tells the watcher which host to ask.
void WatchShell();
// TaskbarCreated: the table is taken stock of only when the shell's process
// is another one than before (display changes broadcast it too).
void TakeStockIfShellChanged();

// Pins the program chooses (keywords, automatic pinning, the waiting list)
// are made: the shell answers and is not in a crash loop.
bool ShellTakesNewPins();
// Some pinned window waits at the top level for the shell.
bool AnyWindowWaitsForShell();
// The shell has been silent long enough to take the pinned windows off its
// desktop, or they have not all gone back yet: nothing goes under it now.
bool ShellIsSilent();

// Back to the start (tests): stops the watcher, forgets the shell.
void ResetShellWatch();
