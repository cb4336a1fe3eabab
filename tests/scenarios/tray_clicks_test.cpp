#include <gtest/gtest.h>

#include <vector>

#include "app/command_ids.h"
#include "support/scenario_test.h"

// Left clicks on the tray icon: a double click minimizes every pinned
// window at once, a single click restores them once the double-click time
// has passed.
namespace {

class TrayIconClicks : public ScenarioTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ScenarioTest::SetUp());
        ASSERT_TRUE(program.Start());
        for (const wchar_t* title : {L"左の窓", L"右の窓"}) {
            HWND window = host.Create(title);
            ASSERT_NE(nullptr, window);
            windows.push_back(window);
        }
        for (HWND window : windows) {
            ASSERT_TRUE(Pin(window));
        }
    }
    void TearDown() override { EXPECT_TRUE(program.ExitThroughMenu()); }

    bool AllIconic(bool iconic)
    {
        for (HWND window : windows) {
            if ((IsIconic(window) != FALSE) != iconic) {
                return false;
            }
        }
        return true;
    }

    std::vector<HWND> windows;
};

}  // namespace

TEST_F(TrayIconClicks, DoubleClickMinimizesAllAndNoRestoreFollows)
{
    // What the shell sends for a double click, spaced like a real one:
    // down, up, a little later the double click, up.
    PostTrayClick(program.main(), WM_LBUTTONDOWN);
    PostTrayClick(program.main(), WM_LBUTTONUP);
    Sleep(150);
    PostTrayClick(program.main(), WM_LBUTTONDBLCLK);
    PostTrayClick(program.main(), WM_LBUTTONUP);
    ASSERT_TRUE(WaitUntil([&] { return AllIconic(true); }, 5000));
    PumpMessagesFor(GetDoubleClickTime() * 2 + 300);
    EXPECT_TRUE(AllIconic(true)) << "the pending single click was cancelled";
}

TEST_F(TrayIconClicks, SingleClickRestoresAllAfterTheDoubleClickTime)
{
    PostCommand(program.main(), kCmdMinimizeAll);
    ASSERT_TRUE(WaitUntil([&] { return AllIconic(true); }, 5000));
    PumpMessagesFor(GetDoubleClickTime() + 100);
    const DWORD clicked = GetTickCount();
    PostTrayClick(program.main(), WM_LBUTTONUP);
    ASSERT_TRUE(WaitUntil([&] { return AllIconic(false); }, 5000));
    EXPECT_GE(GetTickCount() - clicked + 50, GetDoubleClickTime()) << "not before the double-click time";
}

TEST_F(TrayIconClicks, RightAndMiddleButtonPressesAloneDoNothing)
{
    PostTrayClick(program.main(), WM_RBUTTONDOWN);
    PostTrayClick(program.main(), WM_MBUTTONDOWN);
    PostTrayClick(program.main(), WM_MOUSEMOVE);
    PostTrayClick(program.main(), WM_RBUTTONDBLCLK);
    PumpMessagesFor(400);
    EXPECT_EQ(nullptr, VisibleMenuOf(program.pid()));
    EXPECT_TRUE(AllIconic(false));
    // Another icon's notifications are not ours.
    PostMessageW(program.main(), WM_APP, 2, WM_LBUTTONDBLCLK);
    PumpMessagesFor(400);
    EXPECT_TRUE(AllIconic(false));
}
