#include <gtest/gtest.h>

#include <string>

#include "support/scenario_test.h"
#include "support/window_tree.h"

// The real program against a stand-in shell: the FakeDesktopHost of this
// process is the session's shell window, so its Progman is the shell's and
// the test's own WorkerW windows are the shell's too. Pinned windows belong
// to other processes.
namespace {

constexpr const wchar_t* kPlain = L"_keyword.txt";

bool SendTaskbarCreated(HWND mainWindow)
{
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(mainWindow, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG, 30000,
                               &ignored) != 0;
}

// Each case puts up the shell's desktop when it needs it.
class ShellDesktop : public ScenarioTest {
protected:
    ShellDesktop() : ScenarioTest(kNoDesktop) {}
};

}  // namespace

TEST_F(ShellDesktop, ALookAlikeOfAnotherProgramTakesNoWindowEvenWhenTaskbarCreatedComes)
{
    UseDesktop(L"Progman");
    ASSERT_EQ(desktop(), GetShellWindow());
    HWND first = host.Create(L"最初の窓");
    HWND second = host.Create(L"二つ目の窓");
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(Pin(first));

    // Another program's WorkerW with a desktop view, in front of everything.
    ForeignWindowHost other;
    HWND lookAlike = other.CreateDesktop(L"WorkerW");
    ASSERT_NE(nullptr, lookAlike);
    SetWindowPos(lookAlike, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(SendTaskbarCreated(program.main()));
    PumpMessagesFor(1500);
    EXPECT_TRUE(Pinned(first));
    EXPECT_TRUE(Pin(second));

    // When that program ends, nothing of ours goes with it.
    other.Kill();
    EXPECT_TRUE(IsWindow(first));
    EXPECT_TRUE(IsWindow(second));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(first));
    EXPECT_TRUE(IsReleased(second));
}

TEST_F(ShellDesktop, APinByHandWithNoDesktopShowsTheBoxAndTouchesNothing)
{
    ASSERT_EQ(nullptr, GetShellWindow());
    HWND window = host.Create(L"手で選ぶ窓");
    ASSERT_NE(nullptr, window);
    const WindowStyles before = StylesOf(window);
    ASSERT_TRUE(program.Start());

    const int index = CandidateIndexOf(window);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    PostCommand(program.main(), 2000 + index);
    HWND box = program.process().WaitForDialog(10000);
    ASSERT_NE(nullptr, box);
    wchar_t caption[64] = L"";
    GetWindowTextW(box, caption, 64);
    EXPECT_EQ(L"Lowpane", std::wstring(caption));
    EXPECT_EQ(Utf8(L"デスクトップが見つからないため、ウィンドウを固定できませんでした。"), Utf8(MessageBoxText(box)));
    PressDialogButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return VisibleDialogsOf(program.pid()).empty(); }, 5000));

    EXPECT_TRUE(IsReleased(window));
    EXPECT_EQ(before, StylesOf(window));
    EXPECT_FALSE(FileExists(program.pinnedRecordFile()));
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(ShellDesktop, WithApplyAtStartupAndNoDesktopYetTheWindowWaitsUntouchedUntilTheDesktopComes)
{
    ASSERT_EQ(nullptr, GetShellWindow());
    HWND window = host.Create(L"起動時に待つ窓");
    ASSERT_NE(nullptr, window);
    const WindowStyles before = StylesOf(window);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), "[OPTION]\r\nAPPLY_AT_STARTUP=1\r\n"));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), Utf16LeBytes(L"起動時に待つ\r\n")));
    ASSERT_TRUE(program.Start());

    PumpMessagesFor(2500);
    EXPECT_TRUE(IsReleased(window)) << "the desktop window itself is no desktop";
    EXPECT_EQ(before, StylesOf(window)) << "neither layered nor stripped of anything while it waits";
    EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty()) << "a pin the program chose shows no box";

    // The shell comes up a few seconds later and says so.
    UseDesktop(L"Progman");
    ASSERT_EQ(desktop(), GetShellWindow());
    ASSERT_TRUE(SendTaskbarCreated(program.main()));
    EXPECT_TRUE(WaitPinned(window, 3000));
    EXPECT_TRUE(RecordNames(program, window));

    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(window));
    EXPECT_EQ(before, StylesOf(window));
}

TEST_F(ShellDesktop, ADesktopThatAppearsWithoutABroadcastIsFoundByTheHostCheck)
{
    ASSERT_EQ(nullptr, GetShellWindow());
    HWND window = host.Create(L"後から来る窓");
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), "[OPTION]\r\nAPPLY_AT_STARTUP=1\r\n"));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), Utf16LeBytes(L"後から来る\r\n")));
    ASSERT_TRUE(program.Start());
    PumpMessagesFor(1500);
    ASSERT_TRUE(IsReleased(window));

    UseDesktop(L"Progman");
    EXPECT_TRUE(WaitPinned(window, 2000));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(window));
}

TEST_F(ShellDesktop, WhenTheShellMovesTheDesktopViewIntoAWorkerWPinnedWindowsFollowWithinASecond)
{
    UseDesktop(L"Progman");
    HWND window = host.Create(L"ついていく窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 150, 120, 320, 210);
    ASSERT_NE(nullptr, window);
    ASSERT_NO_FATAL_FAILURE(StartAndPin({window}));
    // The attach's posted minimize and restore pass first.
    PumpMessagesFor(1500);
    ASSERT_FALSE(IsIconic(window));
    const RECT before = ScreenRectOf(window);

    // What the shell does when the wallpaper changes: a WorkerW in front of
    // Progman, at another origin, takes the desktop view.
    HWND worker = MakeWindowOfClass(L"WorkerW", nullptr);
    ASSERT_NE(nullptr, worker);
    SetWindowPos(worker, HWND_TOP, 30, 20, 1280, 1024, SWP_NOACTIVATE);
    SetParent(FindWindowExW(desktop(), nullptr, L"SHELLDLL_DefView", nullptr), worker);

    // Re-parented first and put back in its place right after, by another
    // process: both within the second.
    EXPECT_TRUE(WaitUntil([&] { return IsPinnedTo(window, worker) && SameRect(before, ScreenRectOf(window)); },
                          1500));
    PumpMessagesFor(500);
    EXPECT_TRUE(SameRect(before, ScreenRectOf(window))) << "and it stays there";
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(window));
    DestroyWindow(worker);
}

TEST_F(ShellDesktop, WithTheWallpaperInsideProgmanARaisedWallpaperGoesBackBelowThePinnedWindow)
{
    UseDesktop(L"Progman");
    HWND wallpaper = MakeWindowOfClass(L"WorkerW", desktop());
    ASSERT_NE(nullptr, wallpaper);
    HWND window = host.Create(L"壁紙の上の窓");
    ASSERT_NO_FATAL_FAILURE(StartAndPin({window}));
    // The attach ends with a minimize and a restore posted to the window's
    // program, and a restore raises it: let those pass first.
    PumpMessagesFor(1500);
    EXPECT_TRUE(IsAbove(window, wallpaper));

    SetWindowPos(wallpaper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_FALSE(IsAbove(window, wallpaper));
    EXPECT_TRUE(WaitUntil([&] { return IsAbove(window, wallpaper); }, 1500));
    EXPECT_TRUE(Pinned(window));
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(ShellDesktop, AWindowTakenOffTheDesktopIsLetGoWithinThreeSecondsAndLeftAloneAtExit)
{
    UseDesktop(L"Progman");
    HWND leaves = host.Create(L"離れる窓");
    HWND stays = host.Create(L"残る窓");
    const WindowStyles staysBefore = StylesOf(stays);
    ASSERT_NO_FATAL_FAILURE(StartAndPin({leaves, stays}));
    ASSERT_TRUE(RecordNames(program, leaves));
    // The host check waits for the attach: the three seconds count from
    // after it (the pins wait for its last call) and the program's answer.
    ASSERT_TRUE(IsAttachOver(leaves) && IsAttachOver(stays));
    ASSERT_TRUE(Responds(program.main(), 10000));
    PumpMessagesFor(500);

    // As its program would: top-level again, still layered.
    SetParent(leaves, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !RecordNames(program, leaves); }, 3000));
    EXPECT_TRUE(RecordNames(program, stays));

    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_NE(0, GetWindowLongW(leaves, GWL_EXSTYLE) & WS_EX_LAYERED) << "never touched again";
    EXPECT_TRUE(IsReleased(stays));
    EXPECT_EQ(staysBefore, StylesOf(stays));
}

// The candidate item's command for `window`, the way the user's choice
// arrives (the menu opened and closed first, as that choice needs).
static bool ChooseCandidate(ScenarioProgram& program, HWND window)
{
    const int index = CandidateIndexOf(window);
    if (index < 0 || !OpenAndCancelTrayMenu(program.main(), program.pid())) {
        return false;
    }
    PostCommand(program.main(), 2000 + index);
    return true;
}

TEST_F(ShellDesktop, AWindowWhoseProgramTakesItBackAtOnceIsNeitherListedNorRecorded)
{
    UseDesktop(L"Progman");
    HWND window = host.Create(L"すぐ戻る窓", L"LowpaneForeignWindow", kForeignDefaultStyle, WS_EX_TOPMOST);
    ASSERT_NE(nullptr, window);
    const WindowStyles before = StylesOf(window);
    host.Behave(window, "take-back-when-parented");
    ASSERT_TRUE(program.Start());

    ASSERT_TRUE(ChooseCandidate(program, window));
    PumpMessagesFor(3000);
    EXPECT_TRUE(IsReleased(window));
    EXPECT_EQ(before, StylesOf(window)) << "not layered, topmost again";
    EXPECT_FALSE(FileExists(program.pinnedRecordFile())) << "nothing is recorded";
    EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty()) << "a balloon tells, not a box";
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_EQ(before, StylesOf(window));
}

TEST_F(ShellDesktop, AWindowDestroyedWhileItIsAttachedIsNeitherListedNorRecorded)
{
    UseDesktop(L"Progman");
    HWND window = host.Create(L"途中で消える窓");
    ASSERT_NE(nullptr, window);
    // Answered the question, then gone once the attach has begun.
    host.Behave(window, "destroy-on-layered");
    ASSERT_TRUE(program.Start());

    ASSERT_TRUE(ChooseCandidate(program, window));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(window); }, 5000));
    EXPECT_TRUE(Responds(program.main()));
    PumpMessagesFor(500);
    EXPECT_FALSE(FileExists(program.pinnedRecordFile()));
    EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty());
    ASSERT_TRUE(program.ExitThroughMenu());
}
