#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "pinning/candidates.h"
#include "support/scenario_test.h"
#include "system/settings.h"

// The real program, driven from this process the way the user drives it:
// a right click on the tray icon opens the menu, keys choose an item.
namespace {

// The candidates of this moment, for a failure message.
std::string DescribeCandidates()
{
    CollectCandidates(System().Settings.NO_TITLE != 0);
    std::string text;
    for (int i = 0; i < Candidates().count; ++i) {
        text += "\n" + std::to_string(i) + " " + Utf8(Candidates().candidates[i].title) + " / " +
                Utf8(Candidates().candidates[i].className);
    }
    return text;
}

}  // namespace

class MenuEndToEnd : public ScenarioTest {};

TEST_F(MenuEndToEnd, PinsThroughACandidateReleasesThroughItsItemAndExitReleasesAll)
{
    HWND target = host.Create(L"メニューで固定する窓");
    ASSERT_NE(nullptr, target);

    ASSERT_TRUE(program.Start());
    WaitForInputIdle(program.process().handle(), 10000);

    int index = CandidateIndexOf(target);
    ASSERT_GE(index, 0) << "the window is a candidate";
    ASSERT_TRUE(program.Choose(KeysForCandidate(index)));
    ASSERT_TRUE(WaitPinned(target, 5000)) << "pinned" << DescribeCandidates();

    // "登録解除(&T)", the second item; its first and only entry.
    ASSERT_TRUE(program.Choose(KeysForRelease(0)));
    ASSERT_TRUE(WaitUntil([&] { return RealParent(target) == GetDesktopWindow(); }, 5000)) << "released";

    index = CandidateIndexOf(target);
    ASSERT_GE(index, 0) << "a released window is a candidate again";
    ASSERT_TRUE(program.Choose(KeysForCandidate(index)));
    ASSERT_TRUE(WaitPinned(target, 5000)) << "pinned again";

    // Up from no selection is the last item, "終了(&X)".
    ASSERT_TRUE(program.Choose(KeysForExit()));
    int exitCode = -1;
    ASSERT_TRUE(program.process().WaitForExit(20000, &exitCode));
    EXPECT_EQ(0, exitCode);
    EXPECT_EQ(GetDesktopWindow(), RealParent(target)) << "released at exit";
    EXPECT_TRUE(IsWindow(target));
}

TEST_F(MenuEndToEnd, ExitItemEndsTheProgram)
{
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Choose(KeysForExit()));
    int exitCode = -1;
    ASSERT_TRUE(program.process().WaitForExit(20000, &exitCode));
    EXPECT_EQ(0, exitCode);
}

TEST_F(MenuEndToEnd, AboutDialogOpensOnceAndEscapeLeavesItOpen)
{
    ASSERT_TRUE(program.Start());
    PostCommand(program.main(), kCmdAbout);
    HWND dialog = program.process().WaitForDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(L"バージョン情報", WindowText(dialog));
    // A second request while it is open opens nothing.
    PostCommand(program.main(), kCmdAbout);
    PostCommand(program.main(), kCmdRenameKeywordSet);
    PumpMessagesFor(500);
    EXPECT_EQ(1u, VisibleDialogsOf(program.pid()).size());
    PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 1);
    PumpMessagesFor(500);
    EXPECT_TRUE(IsWindowVisible(dialog));
    PressDialogButton(dialog, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
    EXPECT_TRUE(program.process().Close());
}
