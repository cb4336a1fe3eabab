/*
 * Turns the note of failed pins in the shared state into a tray balloon and, when there was no
 * desktop, an error box; the note is emptied before either is shown.
 */
#include "app/pin_notices.h"

#include <wchar.h>

#include "app/app_texts.h"
#include "app/tray_icon.h"
#include "keywords/keyword_state.h"

void FormatNotPinned(const NotPinnedReport& report, wchar_t* text, int capacity)
{
    if (capacity <= 0) {
        return;
    }
    text[0] = L'\0';
    if (report.count <= 0) {
        return;
    }
    // The title is an argument, never the format.
    if (report.count == 1 && report.byHand) {
        // One window pinned by hand is named by its title alone; a count of 1 from a pass takes
        // the other branch, with the count.
        _snwprintf_s(text, static_cast<size_t>(capacity), _TRUNCATE, LOWPANE_TEXT_NOT_PINNED_ONE, report.firstTitle);
    } else {
        _snwprintf_s(text, static_cast<size_t>(capacity), _TRUNCATE, LOWPANE_TEXT_NOT_PINNED_MANY, report.count,
                     report.firstTitle);
    }
}

void TellWhatWasNotPinned(HWND owner)
{
    if (g_keywords->ApplyingKeywords) {
        return;
    }
    // Taken first: the box lets messages in, and a pin in there notes anew.
    const NotPinnedReport report = g_pinning->NotPinned;
    g_pinning->NotPinned = NotPinnedReport{};
    if (report.count > 0) {
        wchar_t text[256];
        FormatNotPinned(report, text, ARRAYSIZE(text));
        ShowTrayBalloon(LOWPANE_TEXT_NOT_PINNED_TITLE, text);
    }
    // Tested apart from the count, so the box can appear without a balloon.
    if (report.noDesktop) {
        MessageBoxW(owner, LOWPANE_TEXT_NO_DESKTOP, LOWPANE_TEXT_CAPTION, MB_ICONERROR);
    }
}
