// The main window's private identifiers, side by side: its tray callback
// message, its own messages, its timers and its hotkey.
#pragma once

#include <windows.h>

#include "keywords/auto_apply.h"
#include "pinning/registered_windows.h"

// The notification area sends this with the icon's id in wParam and the
// mouse message in lParam.
constexpr UINT kTrayCallbackMessage = WM_APP;
constexpr UINT kTrayIconId = 1;

// Posted by WM_CREATE to itself: the start-up steps that may show a box or
// wait for other programs run once creation is over.
constexpr UINT kStartUpMessage = WM_APP + 2;
// Posted by the window event hook when a desktop view was made or moved.
constexpr UINT kDesktopChangedMessage = WM_APP + 3;
// Posted once when the pinning room has told of a problem: the queue of
// notices is shown there.
constexpr UINT kPinningNoticeMessage = WM_APP + 4;
// Posted by a worker as its last step: wParam the job's id, lParam its window.
constexpr UINT kForeignJobDoneMessage = WM_APP + 5;
// Posted by the record's writer thread when it has nothing left to write.
constexpr UINT kRecordWrittenMessage = WM_APP + 7;
// Posted by the shell watcher after each question to the desktop host:
// wParam 1 when it answered, lParam the host.
constexpr UINT kShellAnswerMessage = WM_APP + 11;
// Posted by the .NET probe started when virtual-desktop support was
// switched on: wParam 1 when the runtime was found.
constexpr UINT kDotNetCheckedMessage = WM_APP + 12;

// The main window's timers; the keyword room's two of automatic pinning
// run on this window too.
enum MainWindowTimer : UINT_PTR {
    // Re-adding the tray icon after "TaskbarCreated", tried again a few times.
    kTrayRestoreTimer = 0x7A11,
    // A single click on the icon waits this one-shot timer out (the
    // double-click time) before it restores, so that a double click can
    // cancel it.
    kSingleClickTimer = 0x7A12,
    // Tries again the releases the user asked for of windows that did not answer.
    kReleaseRetryTimer = 0x7A13,
    // The check of the desktop host: where it is now, whether it appeared.
    kDesktopCheckTimer = 0x7A14,
    // The notices wait for a keyword pass to end.
    kPinningNoticeTimer = 0x7A15,
    // A burst of "TaskbarCreated": pushed back by each one, fires once they stop.
    kTaskbarCreatedTimer = 0x7A17,
    // A session-end query with no WM_ENDSESSION after it (session_end.h).
    kSessionEndWaitTimer = 0x7A18,
};
constexpr UINT kPinningNoticeRetry = 100;  // milliseconds
constexpr UINT kTaskbarCreatedSettle = 200;  // milliseconds

static_assert(kAutoApplyScanTimer < kTrayRestoreTimer && kAutoApplyEventTimer < kTrayRestoreTimer,
              "timer identifiers of the main window are distinct");

// WM_HOTKEY's identifier for Ctrl+Alt+D.
constexpr int kPinHotkeyId = 1;
// And for Ctrl+Alt+F, and the check the lift's window events post.
constexpr int kLiftHotkeyId = 2;
constexpr UINT kLiftCheckMessage = WM_APP + 30;
