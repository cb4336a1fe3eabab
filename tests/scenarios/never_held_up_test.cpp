#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "support/scenario_test.h"

// Programs that stop answering while Lowpane works on their windows: the
// tray stays answered, the exit ends in time, every window that answers
// comes back, and the record keeps the others for the next start.
namespace {

constexpr DWORD kAnswerWithin = 3000;
constexpr DWORD kExitWithin = 3000;
// The platform calls a thread hung once it has not looked at its queue for 5 s.
constexpr DWORD kUntilTheSystemCallsItHung = 5500;

bool IsLayered(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

bool IsGivenBack(HWND window)
{
    return IsReleased(window) && !IsLayered(window);
}

DWORD MillisecondsToOpenTheTrayMenu(ScenarioProgram& program)
{
    const DWORD start = GetTickCount();
    EXPECT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    return GetTickCount() - start;
}

// The exit command, and how long the process took to end after it.
DWORD MillisecondsToExit(ScenarioProgram& program)
{
    const DWORD start = GetTickCount();
    PostCommand(program.main(), kCmdExit);
    EXPECT_EQ(0, program.WaitForEnd(30000));
    return GetTickCount() - start;
}

bool Answers(HWND window)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, &result) != 0;
}

class NeverHeldUp : public ScenarioTest {
protected:
    NeverHeldUp() : ScenarioTest(kNoDesktop) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ScenarioTest::SetUp());
        // The desktop in a process of its own, as the shell's is: a program
        // that stops answering may hold the desktop's thread too, never the test.
        ASSERT_NE(nullptr, UseDesktopOfAnotherProcess(L"Progman"));
        ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, L"_keyword.txt"), "Notes\r\n"));
    }

    void TearDown() override
    {
        host.Wake();
        if (program.main() && IsWindow(program.main())) {
            EXPECT_TRUE(program.ExitThroughMenu());
        }
    }

    // Pins every window whose title holds "Notes" by a middle click.
    void ApplyKeywords() { PostTrayClick(program.main(), WM_MBUTTONUP); }

    // Once the windows' program answers again, the next start in the same
    // folder takes back what the record names, and its exit gives
    // everything back.
    void WakeAndStartAgain(std::initializer_list<HWND> windows)
    {
        host.Wake();
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (HWND window : windows) {
                    if (!Answers(window)) {
                        return false;
                    }
                }
                return true;
            },
            5000));
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
        ASSERT_TRUE(program.ExitThroughMenu());
    }
};

}  // namespace

TEST_F(NeverHeldUp, AWindowThatStopsAnsweringWhileItIsMadeLayeredIsFinishedOnceItAnswers)
{
    HWND hanging = host.CreateOnOwnThread(L"Notes - stops when layered", 100, 100);
    HWND other = host.Create(L"Notes - answers", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 500, 100);
    ASSERT_NE(nullptr, hanging);
    ASSERT_NE(nullptr, other);
    const WindowStyles hangingBefore = StylesOf(hanging);
    ASSERT_TRUE(program.Start());
    host.Behave(hanging, "hang-on-layered", 60000);

    ApplyKeywords();
    EXPECT_TRUE(WaitPinned(other));
    EXPECT_LT(MillisecondsToOpenTheTrayMenu(program), kAnswerWithin);
    EXPECT_TRUE(Responds(program.main(), 1000));
    EXPECT_TRUE(RecordNames(program, hanging)) << "it may end up under the desktop host";

    host.Wake();
    EXPECT_TRUE(WaitPinned(hanging)) << "the attachment goes on once its program answers";
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsGivenBack(hanging));
    EXPECT_EQ(hangingBefore, StylesOf(hanging));
    EXPECT_TRUE(IsGivenBack(other));
}

TEST_F(NeverHeldUp, TheExitEndsInTimeWhileAWindowHangsAsItIsMadeLayered)
{
    HWND hanging = host.CreateOnOwnThread(L"Notes - stops when layered", 100, 100);
    HWND other = host.Create(L"Notes - answers", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 500, 100);
    ASSERT_NE(nullptr, hanging);
    const WindowStyles hangingBefore = StylesOf(hanging);
    const WindowStyles otherBefore = StylesOf(other);
    ASSERT_TRUE(program.Start());
    host.Behave(hanging, "hang-on-layered", 60000);
    ApplyKeywords();
    ASSERT_TRUE(WaitPinned(other));
    ASSERT_TRUE(WaitUntil([&] { return RecordNames(program, hanging); }, 5000));

    EXPECT_LT(MillisecondsToExit(program), kExitWithin);
    EXPECT_TRUE(IsGivenBack(other));
    EXPECT_EQ(otherBefore, StylesOf(other));
    EXPECT_TRUE(RecordNames(program, hanging)) << "the next start must find it";

    ASSERT_NO_FATAL_FAILURE(WakeAndStartAgain({hanging}));
    EXPECT_TRUE(IsGivenBack(hanging));
    EXPECT_EQ(hangingBefore, StylesOf(hanging));
}

TEST_F(NeverHeldUp, AWindowThatHangsAsItIsGivenBackDoesNotHoldTheExitOrTheOthers)
{
    HWND hanging = host.CreateOnOwnThread(L"Notes - stops when given back", 100, 100);
    HWND other = host.Create(L"Notes - answers", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 500, 100);
    ASSERT_NE(nullptr, hanging);
    const WindowStyles hangingBefore = StylesOf(hanging);
    const WindowStyles otherBefore = StylesOf(other);
    ASSERT_TRUE(program.Start());
    ApplyKeywords();
    ASSERT_TRUE(WaitPinned(hanging));
    ASSERT_TRUE(WaitPinned(other));
    host.Behave(hanging, "hang-on-unlayered", 60000);

    EXPECT_LT(MillisecondsToExit(program), kExitWithin);
    EXPECT_TRUE(RecordNames(program, hanging));
    // The platform's own work on a window that becomes top-level again can
    // wait for the other threads of its program: the hung one may hold the
    // other window too. Then it stays in the record for the next start.
    EXPECT_TRUE(IsGivenBack(other) || RecordNames(program, other));

    ASSERT_NO_FATAL_FAILURE(WakeAndStartAgain({hanging, other}));
    EXPECT_TRUE(IsGivenBack(hanging));
    EXPECT_EQ(hangingBefore.exStyle, StylesOf(hanging).exStyle);
    EXPECT_TRUE(IsGivenBack(other));
    EXPECT_EQ(otherBefore, StylesOf(other));
}

TEST_F(NeverHeldUp, AHungThreadBesideAnAnsweringOneHoldsNeitherTheClicksNorTheExit)
{
    HWND hung = host.CreateOnOwnThread(L"Notes - hung thread", 100, 100);
    HWND sibling = host.CreateOnOwnThread(L"Notes - its sibling thread", 500, 100);
    ASSERT_NE(nullptr, hung);
    ASSERT_NE(nullptr, sibling);
    const WindowStyles hungBefore = StylesOf(hung);
    const WindowStyles siblingBefore = StylesOf(sibling);
    ASSERT_TRUE(program.Start());
    ApplyKeywords();
    ASSERT_TRUE(WaitPinned(hung));
    ASSERT_TRUE(WaitPinned(sibling));
    host.Behave(hung, "hang-thread", 60000);
    PumpMessagesFor(kUntilTheSystemCallsItHung);

    PostTrayClick(program.main(), WM_LBUTTONDBLCLK);
    EXPECT_LT(MillisecondsToOpenTheTrayMenu(program), kAnswerWithin);
    EXPECT_LT(MillisecondsToExit(program), kExitWithin);
    EXPECT_TRUE(RecordNames(program, hung));

    ASSERT_NO_FATAL_FAILURE(WakeAndStartAgain({hung, sibling}));
    EXPECT_TRUE(IsGivenBack(hung));
    EXPECT_TRUE(IsGivenBack(sibling));
    EXPECT_EQ(hungBefore.exStyle, StylesOf(hung).exStyle);
    EXPECT_EQ(siblingBefore.exStyle, StylesOf(sibling).exStyle);
}

TEST_F(NeverHeldUp, ACrashWhileAWindowHangsAsItIsGivenBackEndsTheProcessAtOnce)
{
    HWND hanging = host.CreateOnOwnThread(L"Notes - stops when given back", 100, 100);
    HWND other = host.Create(L"Notes - answers", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 500, 100);
    ASSERT_NE(nullptr, hanging);
    const WindowStyles otherBefore = StylesOf(other);
    ASSERT_TRUE(program.Start());
    ApplyKeywords();
    ASSERT_TRUE(WaitPinned(hanging));
    ASSERT_TRUE(WaitPinned(other));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    host.Behave(hanging, "hang-on-unlayered", 60000);

    const DWORD start = GetTickCount();
    ASSERT_TRUE(program.Crash());
    EXPECT_EQ(static_cast<int>(EXCEPTION_ACCESS_VIOLATION), program.WaitForEnd(20000));
    // The give-back has 0.9 s; the rest is Wine starting the thread and
    // handing the exception over.
    EXPECT_LT(GetTickCount() - start, 2000u);
    EXPECT_TRUE(RecordNames(program, hanging));
    // Its turn comes whatever the hung one does; only the platform's own
    // wait for the hung thread of the same program can keep it recorded.
    EXPECT_TRUE(IsGivenBack(other) || RecordNames(program, other));

    ASSERT_NO_FATAL_FAILURE(WakeAndStartAgain({hanging, other}));
    EXPECT_TRUE(IsGivenBack(hanging));
    EXPECT_TRUE(IsGivenBack(other));
    EXPECT_EQ(otherBefore, StylesOf(other));
}

// The shell moves the desktop view into a WorkerW in front (a new
// wallpaper): the pinned windows follow it, and one that stops answering
// as it is moved holds neither the others, nor the menu, nor the exit.
TEST_F(NeverHeldUp, AWindowThatHangsAsItFollowsTheDesktopViewHoldsNeitherTheOthersNorTheMenuNorTheExit)
{
    HWND hanging = host.CreateOnOwnThread(L"Notes - stops when moved", 100, 100);
    HWND other = host.Create(L"Notes - answers", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 500, 100);
    ASSERT_NE(nullptr, hanging);
    ASSERT_NE(nullptr, other);
    ASSERT_TRUE(program.Start());
    ApplyKeywords();
    ASSERT_TRUE(WaitPinned(hanging));
    ASSERT_TRUE(WaitPinned(other));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    // The attach's posted minimize and restore move the windows too: they
    // pass first.
    PumpMessagesFor(1500);
    host.Behave(hanging, "hang-on-moved", 60000);

    HWND worker = shell().Create(L"", L"WorkerW", WS_POPUP | WS_VISIBLE, 0, 0, 0, 1280, 1024);
    ASSERT_NE(nullptr, worker);
    HWND view = FindWindowExW(desktop(), nullptr, L"SHELLDLL_DefView", nullptr);
    ASSERT_NE(nullptr, view);
    SetParent(view, worker);
    EXPECT_TRUE(WaitUntil([&] { return IsPinnedTo(other, worker); }, 5000)) << "the others follow";
    EXPECT_LT(MillisecondsToOpenTheTrayMenu(program), kAnswerWithin);
    EXPECT_TRUE(Responds(program.main(), 1000));
    EXPECT_LT(MillisecondsToExit(program), kExitWithin);
    EXPECT_TRUE(RecordNames(program, hanging)) << "the next start must find it";
    EXPECT_TRUE(IsGivenBack(other));

    ASSERT_NO_FATAL_FAILURE(WakeAndStartAgain({hanging}));
    EXPECT_TRUE(IsGivenBack(hanging));
}

// The user lets go a window whose program has just stopped answering: it
// is not touched while it does not answer, and once it answers it is given
// back with no second command.
TEST_F(NeverHeldUp, AWindowReleasedWhileItDoesNotAnswerIsGivenBackOnceItAnswers)
{
    HWND hanging = host.CreateOnOwnThread(L"Notes - silent when released", 100, 100);
    ASSERT_NE(nullptr, hanging);
    const WindowStyles before = StylesOf(hanging);
    ASSERT_TRUE(program.Start());
    ApplyKeywords();
    ASSERT_TRUE(WaitPinned(hanging));
    ASSERT_TRUE(WaitUntil([&] { return IsAttachOver(hanging); }, 20000));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    PumpMessagesFor(1500);
    host.Behave(hanging, "hang-thread", 60000);
    ASSERT_TRUE(WaitUntil([&] { return !Answers(hanging); }, 5000));

    ASSERT_TRUE(program.Choose(KeysForRelease(0)));
    EXPECT_LT(MillisecondsToOpenTheTrayMenu(program), kAnswerWithin);
    PumpMessagesFor(1000);
    EXPECT_TRUE(Pinned(hanging)) << "not touched while it does not answer";
    EXPECT_TRUE(RecordNames(program, hanging));

    host.Wake();
    EXPECT_TRUE(WaitUntil([&] { return IsReleased(hanging) && StylesOf(hanging) == before; }, 10000))
        << "given back with no second command";
    EXPECT_TRUE(WaitUntil([&] { return !RecordNames(program, hanging); }, 5000));
    EXPECT_TRUE(Responds(program.main(), 1000));
}
