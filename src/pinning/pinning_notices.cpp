/*
 * Passes each problem to a single sink. Every Notice function fills a zeroed notice with the
 * problem and the fields that go with it, and SendNotice drops it when no sink is set. The sink
 * runs before the call returns and the notice lives on the caller's stack, so a sink must copy
 * what it keeps.
 */
#include "pinning/pinning_notices.h"

#include <wchar.h>

namespace {

PinningNoticeSink s_sink = nullptr;

}  // namespace

void SetPinningNoticeSink(PinningNoticeSink sink)
{
    s_sink = sink;
}

void SendNotice(const PinningNotice& notice)
{
    if (s_sink) {
        s_sink(notice);
    }
}

void NoticeNotPinned(const wchar_t* title, bool byHand)
{
    PinningNotice notice = {};
    notice.problem = PinningProblem::NotPinned;
    notice.byHand = byHand;
    // A title that is too long is cut to fit.
    wcsncpy_s(notice.title, title, _TRUNCATE);
    SendNotice(notice);
}

void NoticeNoDesktop()
{
    PinningNotice notice = {};
    notice.problem = PinningProblem::NoDesktop;
    SendNotice(notice);
}

void NoticeRecordUnwritable(const wchar_t* path)
{
    PinningNotice notice = {};
    notice.problem = PinningProblem::RecordUnwritable;
    wcsncpy_s(notice.path, path, _TRUNCATE);
    SendNotice(notice);
}

void NoticeClosedWithDesktop(const ClosedWithDesktop& closed)
{
    PinningNotice notice = {};
    notice.problem = PinningProblem::ClosedWithDesktop;
    notice.closed = closed;
    SendNotice(notice);
}

void NoticeShellCrashLoop(int givenBack)
{
    PinningNotice notice = {};
    notice.problem = PinningProblem::ShellCrashLoop;
    notice.givenBack = givenBack;
    SendNotice(notice);
}
