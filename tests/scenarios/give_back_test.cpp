#include <gtest/gtest.h>

#include <string>

#include "support/scenario_test.h"
#include "support/window_tree.h"

// A window comes back as it stood before it was pinned: where it was on
// the screen, at its size, maximized or normal, topmost when it was, even
// when it was minimized while pinned and the desktop host does not start
// at the screen's origin.
namespace {

// The stand-in desktop's corner, away from the screen's origin as when a
// monitor stands left of or above the primary one.
constexpr int kHostLeft = 100;
constexpr int kHostTop = 50;

std::string Text(const RECT& rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom);
}

bool IsAt(HWND window, const RECT& expected)
{
    const RECT now = ScreenRectOf(window);
    return EqualRect(&now, &expected) != FALSE;
}

bool IsTopmost(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

class GiveBack : public ScenarioTest {
protected:
    GiveBack() : ScenarioTest(L"Progman", kHostLeft, kHostTop) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ScenarioTest::SetUp());
        ASSERT_TRUE(program.Start());
    }

    void PinAndMinimizeAll(HWND window)
    {
        ASSERT_TRUE(Pin(window));
        // A double click on the icon: minimize all.
        PostTrayClick(program.main(), WM_LBUTTONDBLCLK);
        ASSERT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }, 10000));
    }
};

}  // namespace

TEST_F(GiveBack, ANormalWindowKeepsItsPlaceOnTheScreenPinnedAndComesBackNormalWhereItStood)
{
    HWND window = host.Create(L"元の場所の窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 200, 150, 400, 300);
    ASSERT_NE(nullptr, window);
    const RECT before = ScreenRectOf(window);
    const WindowStyles styles = StylesOf(window);

    ASSERT_TRUE(Pin(window));
    PumpMessagesFor(300);
    EXPECT_TRUE(IsAt(window, before)) << "pinned at " << Text(ScreenRectOf(window));

    PostTrayClick(program.main(), WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }, 10000));
    ASSERT_TRUE(program.ExitThroughMenu());

    EXPECT_TRUE(IsReleased(window));
    EXPECT_FALSE(IsIconic(window)) << "not left as a minimized caption";
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsAt(window, before)) << "back at " << Text(ScreenRectOf(window));
    EXPECT_TRUE(styles == StylesOf(window));
}

TEST_F(GiveBack, AMaximizedWindowMinimizedWhilePinnedComesBackMaximized)
{
    HWND window = host.Create(L"最大化の窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 200, 150, 400, 300);
    ASSERT_NE(nullptr, window);
    host.Show(window, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(window));
    const RECT before = ScreenRectOf(window);
    const WindowStyles styles = StylesOf(window);

    PinAndMinimizeAll(window);
    ASSERT_TRUE(program.ExitThroughMenu());

    EXPECT_TRUE(IsReleased(window));
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsAt(window, before)) << "back at " << Text(ScreenRectOf(window));
    EXPECT_TRUE(styles == StylesOf(window));
}

TEST_F(GiveBack, ATopmostWindowComesBackTopmost)
{
    HWND window =
        host.Create(L"最前面の窓", L"LowpaneForeignWindow", kForeignDefaultStyle, WS_EX_TOPMOST, 200, 150, 400, 300);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(IsTopmost(window));
    const RECT before = ScreenRectOf(window);

    PinAndMinimizeAll(window);
    EXPECT_FALSE(IsTopmost(window)) << "no longer topmost while pinned";
    ASSERT_TRUE(program.ExitThroughMenu());

    EXPECT_TRUE(IsReleased(window));
    EXPECT_TRUE(IsTopmost(window));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsAt(window, before)) << "back at " << Text(ScreenRectOf(window));
}
