// The visible top-level windows that may be pinned, and their labels.
#pragma once

#include <stddef.h>

#include "pinning/pinning_state.h"

constexpr int kWindowLabelCapacity = 512;

// Refills the CandidateList; returns the count (0..256). With skipUntitled
// (the NO_TITLE option), windows without a title are left out.
int CollectCandidates(bool skipUntitled);
// The last list, as collected.
const CandidateList& Candidates();
// The window of the last list at that place; null outside the list.
HWND CandidateAt(int index);
// Empties the list (tests).
void ResetCandidates();

// Reads the window's title and class into `candidate` and tells whether it
// may be pinned now: visible, titled when skipUntitled, not pinned yet and
// not one of the windows below. Every list of candidates uses it.
bool ReadCandidate(HWND window, bool skipUntitled, CandidateWindow* candidate);

// Lowpane's own windows, the taskbars and the desktop's host windows:
// pinned, they would break the shell or the program until it exits.
bool IsNeverCandidate(HWND window, const wchar_t* className);
// The taskbars' and the desktop host windows' classes.
bool IsShellWindowClass(const wchar_t* className);

// title（class）, with full-width parentheses, into label (capacity characters).
void FormatWindowLabel(const wchar_t* title, const wchar_t* className, wchar_t* label, size_t capacity);
