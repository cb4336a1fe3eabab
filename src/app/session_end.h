// Logoff and shutdown. Windows asks the top-level windows whether the
// session may end; a pinned window is a child of the desktop, so its
// program would never be asked and could lose unsaved work. Lowpane gives
// every window back first, so their programs are asked in turn.
#pragma once

#include <windows.h>

// Asks to be told among the first programs when the session ends.
void AskToBeToldFirstAtSessionEnd();

// WM_QUERYENDSESSION: gives back every pinned window and adds it to those
// noted since the last WM_ENDSESSION; the session may end (TRUE).
LRESULT OnQueryEndSession(HWND mainWindow);

// WM_ENDSESSION: when the end was cancelled, pins again the windows given
// back that still stand as they were; when it goes ahead, ends as at exit.
LRESULT OnEndSession(HWND mainWindow, WPARAM ending);

// Any program may send the query; Windows follows its own with
// WM_ENDSESSION. With none after kSessionEndAnswerWait, while the system
// does not say the session is ending, the end counts as cancelled.
constexpr UINT kSessionEndAnswerWait = 15000;
// The main window's timer for it (kSessionEndWaitTimer).
void OnSessionEndWaitOver(HWND mainWindow);
// The wait, shortened by tests.
extern UINT g_sessionEndAnswerWait;
