// Telling the user of pins that could not be made: the pinning room notes
// them in g_pinning->NotPinned, this shows them once and clears the note.
#pragma once

#include <windows.h>

#include "pinning/pinning_state.h"

// The box for a pin by hand without a desktop host, then the balloon: the
// window's title for a pin by hand, the count and the first title for a
// pass. Nothing while a keyword pass runs (its end tells) or nothing was noted.
void TellWhatWasNotPinned(HWND owner);
// The balloon's text; empty when nothing was noted.
void FormatNotPinned(const NotPinnedReport& report, wchar_t* text, int capacity);
