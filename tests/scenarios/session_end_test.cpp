#include <gtest/gtest.h>

#include "support/scenario_test.h"

// Logoff and shutdown with a window of another process pinned. Wine does
// not order the queries by shutdown level, so the test sends the two
// messages to the main window itself, as Windows would.
namespace {

// What the program answers, or -1 when it did not answer in time.
LRESULT Ask(HWND mainWindow, UINT message, WPARAM wParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(mainWindow, message, wParam, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 30000, &result)) {
        return -1;
    }
    return static_cast<LRESULT>(result);
}

}  // namespace

class SessionEnd : public ScenarioTest {};

// Any program can send the query; Windows follows its own with WM_ENDSESSION.
constexpr DWORD kNoEndAfterTheQuery = 15000;

TEST_F(SessionEnd, TheQueryGivesEveryWindowBackACancelPinsThemAgainAndTheEndEndsAsAtExit)
{
    HWND editor = host.Create(L"保存していない文書 - メモ帳");
    ASSERT_NE(nullptr, editor);
    const WindowStyles before = StylesOf(editor);
    ASSERT_NO_FATAL_FAILURE(StartAndPin({editor}));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));

    // Asked first: the window is top-level again before its own program is asked.
    EXPECT_EQ(TRUE, Ask(program.main(), WM_QUERYENDSESSION, 0));
    EXPECT_TRUE(IsReleased(editor));
    EXPECT_EQ(before, StylesOf(editor));
    EXPECT_FALSE(FileExists(program.pinnedRecordFile()));

    // Another program refused: the session goes on, the window is pinned again.
    EXPECT_EQ(0, Ask(program.main(), WM_ENDSESSION, FALSE));
    EXPECT_TRUE(Pinned(editor));
    EXPECT_NE(0, GetWindowLongW(editor, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(FileExists(program.pinnedRecordFile()));

    EXPECT_EQ(TRUE, Ask(program.main(), WM_QUERYENDSESSION, 0));
    EXPECT_TRUE(IsReleased(editor));
    EXPECT_NE(-1, Ask(program.main(), WM_ENDSESSION, TRUE));
    EXPECT_EQ(0, program.WaitForEnd()) << "it ends through its normal path";
    EXPECT_TRUE(IsReleased(editor));
    EXPECT_EQ(before, StylesOf(editor));
    EXPECT_FALSE(FileExists(program.pinnedRecordFile()));
}

TEST_F(SessionEnd, AWindowClosedWhileTheSessionWasEndingIsNotPinnedAgain)
{
    UseDesktop(L"WorkerW");
    HWND kept = host.Create(L"残る窓");
    HWND closed = host.Create(L"保存して閉じた窓");
    ASSERT_NO_FATAL_FAILURE(StartAndPin({kept, closed}));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));

    EXPECT_EQ(TRUE, Ask(program.main(), WM_QUERYENDSESSION, 0));
    ASSERT_TRUE(IsReleased(closed));
    // Its program was asked, saved and closed it; then the end was cancelled.
    host.Destroy(closed);
    EXPECT_EQ(0, Ask(program.main(), WM_ENDSESSION, FALSE));
    EXPECT_TRUE(Pinned(kept));
    EXPECT_FALSE(IsWindow(closed));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(kept));
}

// A program sent the query alone, and no end of the session came after it:
// the windows are pinned again once the wait is over, not before.
TEST_F(SessionEnd, AQueryThatNoEndFollowsPinsTheWindowsAgainAfterTheWait)
{
    HWND editor = host.Create(L"問い合わせだけ来た窓");
    ASSERT_NE(nullptr, editor);
    ASSERT_NO_FATAL_FAILURE(StartAndPin({editor}));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));

    const DWORD asked = GetTickCount();
    EXPECT_EQ(TRUE, Ask(program.main(), WM_QUERYENDSESSION, 0));
    EXPECT_TRUE(IsReleased(editor));
    PumpMessagesFor(kNoEndAfterTheQuery / 2);
    EXPECT_TRUE(IsReleased(editor)) << "the end may still come";
    EXPECT_TRUE(WaitPinned(editor, kNoEndAfterTheQuery + 10000));
    EXPECT_GE(GetTickCount() - asked, kNoEndAfterTheQuery - 500);
    EXPECT_TRUE(RecordNames(program, editor));
    EXPECT_TRUE(Responds(program.main()));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(editor));
}
