#include <gtest/gtest.h>

#include <string>

#include "support/scenario_test.h"

// "TaskbarCreated": broadcast by the shell when it starts again, and by
// any program that likes to (tray-refresh tools).
namespace {

UINT TaskbarCreated()
{
    return RegisterWindowMessageW(L"TaskbarCreated");
}

// True when the program handled the message in time.
bool SendTaskbarCreated(HWND mainWindow)
{
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(mainWindow, TaskbarCreated(), 0, 0, SMTO_ABORTIFHUNG, 30000, &ignored) != 0;
}

// The notification area still holds the program's icon 1.
bool HasTrayIcon(HWND mainWindow)
{
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = mainWindow;
    data.uID = 1;
    data.uFlags = 0;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Each case makes the desktops it needs.
class ExplorerRestart : public ScenarioTest {
protected:
    ExplorerRestart() : ScenarioTest(kNoDesktop) {}
};

}  // namespace

TEST_F(ExplorerRestart, ABroadcastWhileTheIconExistsKeepsTheIconAndShowsNoBox)
{
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(HasTrayIcon(program.main()));
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(SendTaskbarCreated(program.main())) << "the failure box would hold it";
        EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty());
        EXPECT_TRUE(HasTrayIcon(program.main()));
        EXPECT_TRUE(Responds(program.main()));
    }
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(ExplorerRestart, WindowsGoneWithTheDesktopAreDroppedAndOneTakenOffItBeforeIsNotPinnedAgain)
{
    // The old desktop lives in a process of its own, as Explorer's does.
    ASSERT_NE(nullptr, UseDesktopOfAnotherProcess(L"Progman"));
    HWND doomed = host.Create(L"閉じられる窓");
    HWND survivor = host.Create(L"生き残る窓");
    ASSERT_NO_FATAL_FAILURE(StartAndPin({doomed, survivor}));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    // One window was taken from the desktop before it went, so it survives;
    // taken off by someone else, it is no longer Lowpane's to keep. (How
    // soon that is noticed is the shell-desktop scenarios' matter: here it
    // only has to be before the shell ends.)
    SetParent(survivor, nullptr);
    const WindowStyles survivorTakenOff = StylesOf(survivor);
    ASSERT_TRUE(WaitUntil([&] { return !RecordNames(program, survivor); }, 10000));

    // The shell is ended outright while it still answers: no question has
    // found it silent, so its desktop takes every window under it along
    // (the limit the README states; a shell that hangs first is the shell
    // watch's scenarios' matter).
    shell().Kill();
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(doomed); }, 10000));
    ASSERT_TRUE(IsWindow(survivor));
    // A new shell's process: the stock is taken, once, whichever of the
    // broadcast and the host check comes first.
    UseDesktop(L"Progman");
    ASSERT_TRUE(SendTaskbarCreated(program.main()));

    EXPECT_TRUE(IsReleased(survivor)) << "a window that left is not pinned again";
    EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty());
    EXPECT_TRUE(HasTrayIcon(program.main()));
    // Nothing of the table is left: the record is gone.
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(program.pinnedRecordFile()); }, 3000));

    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(survivor));
    EXPECT_EQ(survivorTakenOff, StylesOf(survivor)) << "the exit leaves it as it was";
}
