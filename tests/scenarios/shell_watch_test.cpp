#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "support/record_lines.h"
#include "support/scenario_test.h"
#include "support/tray_standin.h"

// The shell's desktop lives in a process of its own, as Explorer's does;
// the pinned windows belong to a third one. When the shell stops answering,
// the pinned windows go to the top level and wait for it there, so that
// the end of its process does not take them along.
namespace {

constexpr const wchar_t* kPlain = L"_keyword.txt";

// Long enough for the host to be found silent, short of the 3 s a test
// shell stays hung before it is killed.
constexpr DWORD kLiftWait = 2800;

bool IsLayered(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

// The lines of the record on disk that name the window.
int RecordLinesNaming(const ScenarioProgram& program, HWND window)
{
    int count = 0;
    for (const std::string& line : RecordLines(ReadFileBytes(program.pinnedRecordFile()))) {
        const std::vector<std::string> fields = RecordFields(line);
        if (fields.size() > kLineHandle && fields[kLineWord] == "W" && fields[kLineHandle] == HexHandle(window)) {
            ++count;
        }
    }
    return count;
}

// The record on disk says the window waits at the top level for the shell
// (the place stands above the placement's flags).
bool RecordSaysWaiting(const ScenarioProgram& program, HWND window)
{
    const std::vector<std::string> lines = RecordLines(ReadFileBytes(program.pinnedRecordFile()));
    const int index = LineNaming(lines, window);
    if (index < 0) {
        return false;
    }
    const std::vector<std::string> fields = RecordFields(lines[index]);
    return fields.size() > kLineFlags && (strtoull(fields[kLineFlags].c_str(), nullptr, 10) >> 16) == 1;
}

bool Answers(HWND window)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, &result) != 0;
}

class ShellWatch : public ScenarioTest {
protected:
    ShellWatch() : ScenarioTest(kNoDesktop) {}

    void SetUp() override
    {
        ScenarioTest::SetUp();
        ASSERT_NE(nullptr, UseDesktopOfAnotherProcess(L"Progman"));
        first_ = host.Create(L"待つ窓その一", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 140, 110, 300, 200);
        second_ = host.Create(L"待つ窓その二", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 520, 300, 340, 230);
        ASSERT_NE(nullptr, first_);
        ASSERT_NE(nullptr, second_);
        ownFirst_ = StylesOf(first_);
        ownSecond_ = StylesOf(second_);
    }

    // Both pinned, their attach over (its posted minimize and restore
    // included), their pinned styles and places noted.
    void StartAndPinBoth()
    {
        ASSERT_NO_FATAL_FAILURE(StartAndPin({first_, second_}));
        ASSERT_TRUE(WaitUntil([&] { return IsAttachOver(first_) && IsAttachOver(second_); }, 5000));
        PumpMessagesFor(1000);
        ASSERT_FALSE(IsIconic(first_));
        pinnedFirst_ = StylesOf(first_);
        pinnedSecond_ = StylesOf(second_);
        rectFirst_ = ScreenRectOf(first_);
        rectSecond_ = ScreenRectOf(second_);
    }

    // The shell's desktop stops answering for `milliseconds`; true once both
    // windows are top-level (which must come while it is still silent).
    bool HangShellUntilLifted(DWORD milliseconds)
    {
        shell().Behave(desktop(), "hang-now", milliseconds);
        return WaitUntil([&] { return IsReleased(first_) && IsReleased(second_); }, kLiftWait);
    }

    bool BothPinned() { return Pinned(first_) && Pinned(second_); }

    void ExpectBothAliveWhereTheyStood()
    {
        for (HWND window : {first_, second_}) {
            EXPECT_TRUE(IsWindow(window));
            EXPECT_TRUE(IsWindowVisible(window));
            EXPECT_TRUE(IsReleased(window));
        }
        EXPECT_TRUE(SameRect(rectFirst_, ScreenRectOf(first_)));
        EXPECT_TRUE(SameRect(rectSecond_, ScreenRectOf(second_)));
    }

    void ExpectBothGivenBack()
    {
        EXPECT_TRUE(IsReleased(first_));
        EXPECT_TRUE(IsReleased(second_));
        EXPECT_EQ(ownFirst_, StylesOf(first_));
        EXPECT_EQ(ownSecond_, StylesOf(second_));
    }

    HWND first_ = nullptr;
    HWND second_ = nullptr;
    WindowStyles ownFirst_ = {};
    WindowStyles ownSecond_ = {};
    WindowStyles pinnedFirst_ = {};
    WindowStyles pinnedSecond_ = {};
    RECT rectFirst_ = {};
    RECT rectSecond_ = {};
};

}  // namespace

TEST_F(ShellWatch, AShellThatHangsAndIsKilledTakesNoWindowAlongAndTheNextShellGetsThemWithinASecond)
{
    // An ordinary window, never pinned: the waiting ones stay behind it.
    HWND ordinary = host.Create(L"ふつうの窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 700, 500, 200, 150);
    ASSERT_NE(nullptr, ordinary);
    ASSERT_NO_FATAL_FAILURE(StartAndPinBoth());
    const DWORD hungAt = GetTickCount();
    ASSERT_TRUE(HangShellUntilLifted(3000)) << "top-level while the shell is silent";
    EXPECT_TRUE(IsLayered(first_)) << "still drawn as it was, layered";
    EXPECT_EQ(0, GetWindowLongW(first_, GWL_STYLE) & WS_CHILD);
    // Made top-level first, put at the bottom by the same call's next step.
    EXPECT_TRUE(WaitUntil([&] { return IsAbove(ordinary, first_) && IsAbove(ordinary, second_); }, 500))
        << "at the bottom of the z-order";
    PumpMessagesFor(GetTickCount() - hungAt < 3000 ? 3000 - (GetTickCount() - hungAt) : 0);

    // Its end destroys whatever is still under its desktop.
    shell().Kill();
    PumpMessagesFor(300);
    ExpectBothAliveWhereTheyStood();
    ASSERT_TRUE(Responds(program.main()));

    // A new shell's desktop comes up (a Progman of a new process).
    ASSERT_NE(nullptr, UseDesktopOfAnotherProcess(L"Progman"));
    ASSERT_EQ(desktop(), GetShellWindow());
    EXPECT_TRUE(WaitUntil([&] { return BothPinned(); }, 1000)) << "under the new desktop within a second";
    // Its posted minimize and restore pass too.
    EXPECT_TRUE(WaitUntil(
        [&] { return pinnedFirst_ == StylesOf(first_) && pinnedSecond_ == StylesOf(second_); }, 3000));
    EXPECT_TRUE(RecordNames(program, first_));
    EXPECT_TRUE(RecordNames(program, second_));

    ASSERT_TRUE(program.ExitThroughMenu());
    ExpectBothGivenBack();
}

TEST_F(ShellWatch, AShellThatRecoversGetsTheWindowsBackUnderTheSameHostAndTheRecordNamesEachOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartAndPinBoth());
    HWND sameHost = desktop();
    ASSERT_TRUE(HangShellUntilLifted(2000));
    // Waiting, they stay Lowpane's: still in the record.
    EXPECT_TRUE(RecordNames(program, first_));
    EXPECT_TRUE(RecordNames(program, second_));

    EXPECT_TRUE(WaitUntil([&] { return IsPinnedTo(first_, sameHost) && IsPinnedTo(second_, sameHost); }, 6000));
    EXPECT_TRUE(WaitUntil([&] { return pinnedFirst_ == StylesOf(first_); }, 3000));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    EXPECT_EQ(1, RecordLinesNaming(program, first_));
    EXPECT_EQ(1, RecordLinesNaming(program, second_));

    ASSERT_TRUE(program.ExitThroughMenu());
    ExpectBothGivenBack();
}

TEST_F(ShellWatch, WindowsWhoseOwnProgramHoldsTheirLiftPastTheHangStillGoBackUnderTheSameHost)
{
    ASSERT_NO_FATAL_FAILURE(StartAndPinBoth());
    HWND sameHost = desktop();
    // Their program hangs with the shell and a while after it: the lift
    // waits for their thread and ends once the shell answers again.
    shell().Behave(desktop(), "hang-now", 2000);
    host.Behave(first_, "hang-now", 3500);
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(first_) && IsReleased(second_); }, 6000));
    EXPECT_TRUE(WaitUntil([&] { return IsPinnedTo(first_, sameHost) && IsPinnedTo(second_, sameHost); }, 6000));
    EXPECT_TRUE(WaitUntil([&] { return pinnedFirst_ == StylesOf(first_) && pinnedSecond_ == StylesOf(second_); }, 3000));

    ASSERT_TRUE(program.ExitThroughMenu());
    ExpectBothGivenBack();
}

TEST_F(ShellWatch, ADesktopTheSameShellMakesAnewWhileTheWindowsWaitGetsThemOnceItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(StartAndPinBoth());
    HWND oldHost = desktop();
    ASSERT_TRUE(HangShellUntilLifted(2000));
    // As it comes back, the same process makes its desktop anew.
    shell().Destroy(oldHost);
    shellDesktop_ = shell().CreateDesktop(L"Progman");
    ASSERT_NE(nullptr, desktop());
    ASSERT_EQ(desktop(), GetShellWindow());
    EXPECT_TRUE(WaitUntil([&] { return BothPinned(); }, 6000));
    EXPECT_TRUE(WaitUntil([&] { return pinnedFirst_ == StylesOf(first_) && pinnedSecond_ == StylesOf(second_); }, 3000));

    ASSERT_TRUE(program.ExitThroughMenu());
    ExpectBothGivenBack();
}

TEST_F(ShellWatch, TaskbarCreatedFromTheSameShellMovesNoWindowAndTheWaitingOnesStillWaitForTheAnswers)
{
    ASSERT_NO_FATAL_FAILURE(StartAndPinBoth());
    const int pinnedChanges = host.ParentChanges(first_);
    ASSERT_EQ(1, pinnedChanges) << "pinned once";

    // A display change: the same shell says its taskbar is there again.
    for (int time = 0; time < 2; ++time) {
        ASSERT_TRUE(shell().SendTaskbarCreated());
    }
    PumpMessagesFor(1000);
    EXPECT_EQ(pinnedChanges, host.ParentChanges(first_));
    EXPECT_EQ(0, host.ParentChanges(second_) - pinnedChanges);
    EXPECT_TRUE(BothPinned());

    // A hang, then the same shell broadcasts as it comes back: the windows
    // wait for its answers all the same.
    ASSERT_TRUE(HangShellUntilLifted(2000));
    ASSERT_TRUE(shell().SendTaskbarCreated());
    const int liftedChanges = host.ParentChanges(first_);
    EXPECT_EQ(pinnedChanges + 1, liftedChanges);
    PumpMessagesFor(1000);
    EXPECT_EQ(liftedChanges, host.ParentChanges(first_)) << "not moved by the broadcast";
    EXPECT_TRUE(IsReleased(first_));
    EXPECT_TRUE(WaitUntil([&] { return BothPinned(); }, 5000));
    EXPECT_EQ(liftedChanges + 1, host.ParentChanges(first_));

    ASSERT_TRUE(program.ExitThroughMenu());
    ExpectBothGivenBack();
}

TEST_F(ShellWatch, AShellRestartingThreeTimesWithinAMinuteGetsEveryWindowGivenBackAndNoKeywordPins)
{
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), Utf16LeBytes(L"待つ窓\r\n")));
    StandInTray tray;
    ASSERT_TRUE(tray.running());
    ASSERT_NO_FATAL_FAILURE(StartAndPinBoth());
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        ASSERT_TRUE(HangShellUntilLifted(3000));
        if (restart == 3) {
            // The new shell's notification area knows no icon until its
            // TaskbarCreated has had the program put its own back.
            tray.ForgetIcons();
        }
        shell().Kill();
        ASSERT_NE(nullptr, UseDesktopOfAnotherProcess(L"Progman"));
        if (restart < 3) {
            ASSERT_TRUE(WaitUntil([&] { return BothPinned(); }, 3000));
            ASSERT_TRUE(WaitUntil([&] { return IsAttachOver(first_) && IsAttachOver(second_); }, 3000));
            PumpMessagesFor(500);
        }
    }
    // The third: given back for good, with their own styles.
    EXPECT_TRUE(WaitUntil([&] { return ownFirst_ == StylesOf(first_) && ownSecond_ == StylesOf(second_); }, 5000));
    ExpectBothGivenBack();
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(program.pinnedRecordFile()); }, 3000));
    EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty()) << "a balloon tells, not a box";
    ASSERT_TRUE(shell().SendTaskbarCreated());
    ASSERT_TRUE(tray.WaitForBalloons(1, 5000));
    EXPECT_EQ(Utf8(L"エクスプローラーが繰り返し再起動しているため、固定していた 2 個のウィンドウを元に戻しました。"),
              Utf8(tray.balloons()[0].text));
    EXPECT_EQ(L"Lowpane", tray.balloons()[0].title);

    // A keyword pass within the minute of calm pins nothing.
    PostTrayClick(program.main(), WM_MBUTTONUP);
    ASSERT_TRUE(Responds(program.main()));
    PumpMessagesFor(1500);
    EXPECT_TRUE(IsReleased(first_));
    EXPECT_TRUE(IsReleased(second_));
    EXPECT_FALSE(FileExists(program.pinnedRecordFile()));
    EXPECT_EQ(1u, tray.balloons().size()) << "told once";

    ASSERT_TRUE(program.ExitThroughMenu());
    ExpectBothGivenBack();
}

TEST_F(ShellWatch, AnExitWhileTheWaitingWindowsProgramHoldsTheirWayBackLeavesEachOfThemToBeGivenBack)
{
    ASSERT_NO_FATAL_FAILURE(StartAndPinBoth());
    ASSERT_TRUE(HangShellUntilLifted(2000));
    ASSERT_TRUE(WaitUntil([&] { return RecordSaysWaiting(program, first_) && RecordSaysWaiting(program, second_); },
                          2000));
    // Their program stops answering as the shell comes back: the way back
    // of one waits for its thread, the other's waits its turn behind it.
    host.Behave(first_, "hang-now", 60000);
    PumpMessagesFor(4000);
    ASSERT_TRUE(IsReleased(first_));
    ASSERT_TRUE(IsReleased(second_));
    ASSERT_TRUE(program.ExitThroughMenu());

    // Once their program answers, what the exit left is given back whole.
    host.Wake();
    ASSERT_TRUE(WaitUntil([&] { return Answers(first_) && Answers(second_); }, 5000));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(WaitUntil([&] { return ownFirst_ == StylesOf(first_) && ownSecond_ == StylesOf(second_); }, 5000));
    ExpectBothGivenBack();
}

namespace {

// How the program ends while its windows wait for the shell.
enum class Ending { Exit, Crash, KillAndStartAgain };

struct EndingCase {
    const char* name;
    Ending ending;
};

const EndingCase kEndings[] = {
    {"TheExit", Ending::Exit},
    {"ACrash", Ending::Crash},
    {"AKillAndTheNextStart", Ending::KillAndStartAgain},
};

class ShellWatchEnding : public ShellWatch, public testing::WithParamInterface<EndingCase> {};

}  // namespace

TEST_P(ShellWatchEnding, GivesTheWaitingWindowsBackAsAtAnyOtherTime)
{
    ASSERT_NO_FATAL_FAILURE(StartAndPinBoth());
    ASSERT_TRUE(HangShellUntilLifted(20000));
    if (GetParam().ending == Ending::Exit) {
        ASSERT_TRUE(program.ExitThroughMenu());
    } else if (GetParam().ending == Ending::KillAndStartAgain) {
        // The record says they wait for the shell: the next start gives
        // them back rather than looking for them under its host.
        ASSERT_TRUE(RecordNames(program, first_));
        ASSERT_TRUE(program.Kill());
        ASSERT_TRUE(IsLayered(first_));
        ASSERT_TRUE(program.Start());
        EXPECT_TRUE(WaitUntil([&] { return ownFirst_ == StylesOf(first_) && ownSecond_ == StylesOf(second_); },
                              5000));
        EXPECT_FALSE(FileExists(program.pinnedRecordFile()));
        EXPECT_TRUE(program.ExitThroughMenu());
    } else {
        ASSERT_TRUE(program.Crash());
        EXPECT_EQ(static_cast<int>(EXCEPTION_ACCESS_VIOLATION), program.WaitForEnd(20000));
    }
    ExpectBothGivenBack();
    shell().Wake();
}

INSTANTIATE_TEST_SUITE_P(Endings, ShellWatchEnding, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });
