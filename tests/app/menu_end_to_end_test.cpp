#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "pinning/candidates.h"
#include "support/foreign_windows.h"
#include "support/lowpane_process.h"
#include "support/scenario_support.h"
#include "support/test_support.h"

// The real program, driven from this process the way the user drives it:
// a right click on the tray icon opens the menu, keys choose an item.
namespace {

// The candidates of this moment, for a failure message.
std::string DescribeCandidates()
{
    CollectCandidates();
    std::string text;
    for (int i = 0; i < g_app.Pinning.Candidates.count; ++i) {
        text += "\n" + std::to_string(i) + " " + Utf8(g_app.Pinning.Candidates.candidates[i].title) + " / " +
                Utf8(g_app.Pinning.Candidates.candidates[i].className);
    }
    return text;
}

}  // namespace

TEST(MenuEndToEnd, PinsThroughACandidateReleasesThroughItsItemAndExitReleasesAll)
{
    ScratchFolder folder;
    const std::wstring exe = InstallLowpane(folder.path());
    FakeDesktopHost desktop(L"Progman", true);
    ForeignWindowHost host;
    ASSERT_TRUE(host.running());
    HWND target = host.Create(L"メニューで固定する窓");
    ASSERT_NE(nullptr, target);

    LowpaneProcess program(exe);
    ASSERT_TRUE(program.started());
    HWND mainWindow = program.WaitForMainWindow();
    ASSERT_NE(nullptr, mainWindow);
    WaitForInputIdle(program.handle(), 10000);

    int index = CandidateIndexOf(target);
    ASSERT_GE(index, 0) << "the window is a candidate";
    ASSERT_TRUE(ChooseFromTrayMenu(mainWindow, program.processId(), KeysForCandidate(index)));
    ASSERT_TRUE(WaitUntil([&] { return RealParent(target) == desktop.window(); }, 5000)) << "pinned" << DescribeCandidates();

    // "登録解除(&T)", the second item; its first and only entry.
    ASSERT_TRUE(ChooseFromTrayMenu(mainWindow, program.processId(), KeysForRelease(0)));
    ASSERT_TRUE(WaitUntil([&] { return RealParent(target) == GetDesktopWindow(); }, 5000)) << "released";

    index = CandidateIndexOf(target);
    ASSERT_GE(index, 0) << "a released window is a candidate again";
    ASSERT_TRUE(ChooseFromTrayMenu(mainWindow, program.processId(), KeysForCandidate(index)));
    ASSERT_TRUE(WaitUntil([&] { return RealParent(target) == desktop.window(); }, 5000)) << "pinned again";

    // Up from no selection is the last item, "終了(&X)".
    ASSERT_TRUE(ChooseFromTrayMenu(mainWindow, program.processId(), KeysForExit()));
    int exitCode = -1;
    ASSERT_TRUE(program.WaitForExit(20000, &exitCode));
    EXPECT_EQ(0, exitCode);
    EXPECT_EQ(GetDesktopWindow(), RealParent(target)) << "released at exit";
    EXPECT_TRUE(IsWindow(target));
}

TEST(MenuEndToEnd, ExitItemEndsTheProgram)
{
    ScratchFolder folder;
    const std::wstring exe = InstallLowpane(folder.path());
    LowpaneProcess program(exe);
    HWND mainWindow = program.WaitForMainWindow();
    ASSERT_NE(nullptr, mainWindow);
    ASSERT_TRUE(ChooseFromTrayMenu(mainWindow, program.processId(), KeysForExit()));
    int exitCode = -1;
    ASSERT_TRUE(program.WaitForExit(20000, &exitCode));
    EXPECT_EQ(0, exitCode);
}

TEST(MenuEndToEnd, AboutDialogOpensOnceAndEscapeLeavesItOpen)
{
    ScratchFolder folder;
    const std::wstring exe = InstallLowpane(folder.path());
    LowpaneProcess program(exe);
    HWND mainWindow = program.WaitForMainWindow();
    ASSERT_NE(nullptr, mainWindow);
    PostMessageW(mainWindow, WM_COMMAND, 1003, 0);
    HWND dialog = program.WaitForDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(L"バージョン情報", WindowText(dialog));
    // A second request while it is open opens nothing.
    PostMessageW(mainWindow, WM_COMMAND, 1003, 0);
    PostMessageW(mainWindow, WM_COMMAND, 1015, 0);
    PumpMessagesFor(500);
    size_t dialogs = 0;
    for (HWND window : TopLevelWindowsOf(program.processId(), L"#32770")) {
        dialogs += IsWindowVisible(window) ? 1 : 0;
    }
    EXPECT_EQ(1u, dialogs);
    PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 1);
    PumpMessagesFor(500);
    EXPECT_TRUE(IsWindowVisible(dialog));
    PressDialogButton(dialog, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
    EXPECT_TRUE(program.Close());
}
