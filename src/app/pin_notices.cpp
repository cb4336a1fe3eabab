#include "app/pin_notices.h"

#include <wchar.h>

#include <vector>

#include "app/app_texts.h"
#include "app/main_window_ids.h"
#include "app/tray_icon.h"
#include "keywords/apply_keywords.h"
#include "pinning/pinning_notices.h"

namespace {

// Waiting until the message is handled; filled on the main thread only.
struct NoticeQueue {
    std::vector<PinningNotice> notices;
    std::vector<KeywordFileNotice> keywordNotices;
    HWND mainWindow;
    bool posted;  // the message is on its way
};

NoticeQueue s_queue;

void PostOnce()
{
    if (!s_queue.posted && s_queue.mainWindow) {
        s_queue.posted = PostMessageW(s_queue.mainWindow, kPinningNoticeMessage, 0, 0) != FALSE;
    }
}

// Called by the pinning room the moment it finds the problem, possibly
// deep inside a command: nothing is shown here.
void QueueNotice(const PinningNotice& notice)
{
    try {
        s_queue.notices.push_back(notice);
    } catch (...) {
        return;
    }
    PostOnce();
}

void QueueKeywordNotice(const KeywordFileNotice& notice)
{
    try {
        s_queue.keywordNotices.push_back(notice);
    } catch (...) {
        return;
    }
    PostOnce();
}

const wchar_t* TroubleText(KeywordLineTrouble trouble)
{
    switch (trouble) {
    case KeywordLineTrouble::InvalidExpression:
        return LOWPANE_TEXT_KEYWORD_INVALID_EXPRESSION;
    case KeywordLineTrouble::OverLong:
        return LOWPANE_TEXT_KEYWORD_OVERLONG_LINE;
    case KeywordLineTrouble::AfterLimit:
        return LOWPANE_TEXT_KEYWORD_AFTER_LIMIT;
    case KeywordLineTrouble::TooCostly:
        break;
    }
    return LOWPANE_TEXT_KEYWORD_TOO_COSTLY;
}

// One balloon for every file told at once: the first file's first line,
// and the lines of all of them beyond it.
void ShowUnusableKeywordLines(const std::vector<KeywordFileNotice>& notices)
{
    if (notices.empty()) {
        return;
    }
    KeywordFileNotice merged = notices[0];
    for (size_t i = 1; i < notices.size(); ++i) {
        merged.others += 1 + notices[i].others;
    }
    wchar_t text[256];
    FormatUnusableKeywordLines(merged, text, ARRAYSIZE(text));
    ShowTrayBalloon(LOWPANE_TEXT_KEYWORD_LINES_TITLE, text);
}

void Merge(NotPinnedReport& report, const PinningNotice& notice)
{
    if (notice.problem == PinningProblem::NoDesktop) {
        report.noDesktop = 1;
        return;
    }
    if (report.count == 0) {
        wcsncpy_s(report.firstTitle, notice.title, _TRUNCATE);
    }
    report.count += 1;
    report.byHand = notice.byHand ? 1 : 0;
}

}  // namespace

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

void FormatUnusableKeywordLines(const KeywordFileNotice& notice, wchar_t* text, int capacity)
{
    if (capacity <= 0) {
        return;
    }
    // The file's name and the reason are arguments, never the format.
    const int written = _snwprintf_s(text, static_cast<size_t>(capacity), _TRUNCATE,
                                     LOWPANE_TEXT_KEYWORD_LINE_UNUSABLE, notice.fileName, notice.line,
                                     TroubleText(notice.trouble));
    if (written < 0 || notice.others <= 0) {
        return;
    }
    _snwprintf_s(text + written, static_cast<size_t>(capacity - written), _TRUNCATE, LOWPANE_TEXT_KEYWORD_LINES_MORE,
                 notice.others);
}

void TakePinningNotices(HWND mainWindow)
{
    s_queue.mainWindow = mainWindow;
    s_queue.posted = false;
    SetPinningNoticeSink(QueueNotice);
    SetKeywordNoticeSink(QueueKeywordNotice);
}

void ShowPinningNotices(HWND owner)
{
    s_queue.posted = false;
    if (KeywordPassRunning()) {
        // The pass's own notices come at its end: one balloon for all.
        if (s_queue.mainWindow) {
            SetTimer(s_queue.mainWindow, kPinningNoticeTimer, kPinningNoticeRetry, nullptr);
        }
        return;
    }
    // Taken first: the box lets messages in, and a pin in there queues anew.
    std::vector<PinningNotice> notices;
    notices.swap(s_queue.notices);
    std::vector<KeywordFileNotice> keywordNotices;
    keywordNotices.swap(s_queue.keywordNotices);
    ShowUnusableKeywordLines(keywordNotices);
    NotPinnedReport report = {};
    for (const PinningNotice& notice : notices) {
        switch (notice.problem) {
        case PinningProblem::NotPinned:
        case PinningProblem::NoDesktop:
            Merge(report, notice);
            break;
        case PinningProblem::RecordUnwritable:
            TellRecordUnwritable(notice.path);
            break;
        case PinningProblem::ClosedWithDesktop:
            TellClosedWithDesktop(notice.closed);
            break;
        case PinningProblem::ShellCrashLoop:
            TellShellCrashLoop(notice.givenBack);
            break;
        }
    }
    if (report.count > 0) {
        wchar_t text[256];
        FormatNotPinned(report, text, ARRAYSIZE(text));
        ShowTrayBalloon(LOWPANE_TEXT_NOT_PINNED_TITLE, text);
    }
    if (report.noDesktop) {
        MessageBoxW(owner, LOWPANE_TEXT_NO_DESKTOP, LOWPANE_TEXT_CAPTION, MB_ICONERROR);
    }
}

void OnPinningNoticeTimer(HWND mainWindow)
{
    KillTimer(mainWindow, kPinningNoticeTimer);
    ShowPinningNotices(mainWindow);
}

void ResetPinNotices()
{
    s_queue.notices.clear();
    s_queue.keywordNotices.clear();
    s_queue.mainWindow = nullptr;
    s_queue.posted = false;
}
