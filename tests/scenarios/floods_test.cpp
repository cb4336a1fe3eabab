#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "pinning/registered_windows.h"
#include "support/scenario_test.h"

// Many things at once that each cost Lowpane a little: a record held by a
// reader while many windows close, a flood of "TaskbarCreated". The tray
// stays answered.
namespace {

// Far above what the program needs, far below what a held-up one took.
constexpr DWORD kAnswerWithin = 2000;

DWORD MillisecondsToOpenTheTrayMenu(ScenarioProgram& program)
{
    const DWORD start = GetTickCount();
    EXPECT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    return GetTickCount() - start;
}

class Floods : public ScenarioTest {
protected:
    Floods() : ScenarioTest(kNoDesktop) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ScenarioTest::SetUp());
        // The desktop answers by itself, as the shell's does, while the test measures.
        ASSERT_NE(nullptr, UseDesktopOfAnotherProcess(L"Progman"));
    }
};

}  // namespace

// A backup program or a virus scanner holds the record, sharing reading and
// writing but not its replacement, while forty pinned windows of another
// program close. The menu that finds them gone rewrites the record once and
// waits for nobody; the record is written whole once the reader lets go.
TEST_F(Floods, FortyWindowsClosingWhileAReaderHoldsTheRecordHoldUpNeitherTheMenuNorTheRetries)
{
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, L"_keyword.txt"), "Notes\r\n"));
    HWND stays = host.Create(L"Notes - stays", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 600, 400);
    ASSERT_NE(nullptr, stays);
    ForeignWindowHost closing;
    std::vector<HWND> windows;
    for (int i = 0; i < 40; ++i) {
        HWND window = closing.Create(L"Notes " + std::to_wstring(i), L"LowpaneForeignWindow", kForeignDefaultStyle, 0,
                                     20 + 10 * i, 20 + 5 * i, 200, 120);
        ASSERT_NE(nullptr, window);
        windows.push_back(window);
    }
    ASSERT_TRUE(program.Start());
    PostTrayClick(program.main(), WM_MBUTTONUP);
    for (HWND window : windows) {
        ASSERT_TRUE(WaitPinned(window));
    }
    ASSERT_TRUE(WaitPinned(stays));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    ASSERT_TRUE(RecordNames(program, windows.back()));

    HANDLE held = CreateFileW(program.pinnedRecordFile().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    closing.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(windows.back()) && !IsWindow(windows.front()); }, 10000));

    EXPECT_LT(MillisecondsToOpenTheTrayMenu(program), kAnswerWithin);
    // The retries while it is held try once each and wait for nobody.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 2 * kRecordRetryInterval + 500) {
        EXPECT_TRUE(Responds(program.main(), 1000));
        PumpMessagesFor(100);
    }
    EXPECT_TRUE(RecordNames(program, windows.back())) << "the last good record stays while it is held";
    CloseHandle(held);
    EXPECT_TRUE(WaitUntil([&] { return !RecordNames(program, windows.back()); }, 3 * kRecordRetryInterval))
        << "written without a change";
    EXPECT_TRUE(RecordNames(program, stays));
    EXPECT_TRUE(Pinned(stays));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(stays));
}

// A tray-refresh tool, or a program gone wrong, posts "TaskbarCreated"
// over and over: the burst is handled as one, and the tray answers right
// after its last message.
TEST_F(Floods, TwoThousandTaskbarCreatedMessagesAreHandledAsOne)
{
    HWND window = host.Create(L"固定した窓");
    ASSERT_NE(nullptr, window);
    ASSERT_NO_FATAL_FAILURE(StartAndPin({window}));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));

    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(PostMessageW(program.main(), taskbarCreated, 0, 0));
    }
    EXPECT_LT(MillisecondsToOpenTheTrayMenu(program), kAnswerWithin);
    EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty());
    EXPECT_TRUE(Pinned(window)) << "the desktop did not go: nothing moves";
    EXPECT_TRUE(Responds(program.main()));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(window));
}
