// Telling the user of what the pinning room found (pinning_notices.h):
// each notice is queued here as it comes, the main window is posted one
// kPinningNoticeMessage, and there the queue is shown: the box for a pin
// by hand without a desktop host, one balloon for the pins that could not
// be made (the window's title for a pin by hand, else the count and the
// first title), the unwritable record once per run, the windows closed
// with the desktop. The keyword room's notices of lines a file could not
// use (keyword_notices.h) come the same way: one balloon for them all.
#pragma once

#include <windows.h>

#include "keywords/keyword_notices.h"
#include "pinning/pinning_state.h"

// The pins that could not be made, merged from the queued notices.
struct NotPinnedReport {
    int count;                                // checked and given back, or refused beforehand
    wchar_t firstTitle[kWindowTextCapacity];  // of the first of them
    int byHand;                               // the last one was chosen by hand
    int noDesktop;                            // a pin by hand found no desktop host
};

// Hands the pinning room and the keyword room their sinks; each notice posts the message to
// `mainWindow` once (null: nothing is posted, ShowPinningNotices shows
// the queue when called).
void TakePinningNotices(HWND mainWindow);
// The message's handler: shows and empties the queue. While a keyword pass
// runs it waits (a one-shot timer asks again), so the pass tells once.
void ShowPinningNotices(HWND owner);
// The one-shot timer of that wait.
void OnPinningNoticeTimer(HWND mainWindow);
// The balloon's text; empty when nothing was noted.
void FormatNotPinned(const NotPinnedReport& report, wchar_t* text, int capacity);
// The balloon's text for a keyword file's unusable lines (others: further
// lines, of this file or of others told at the same time).
void FormatUnusableKeywordLines(const KeywordFileNotice& notice, wchar_t* text, int capacity);
// Empties the queue and forgets the window (tests).
void ResetPinNotices();
