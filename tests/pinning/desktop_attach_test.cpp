#include <gtest/gtest.h>

#include "app/app_state.h"
#include "pinning/desktop_attach.h"
#include "pinning/registered_windows.h"
#include "pinning_windows.h"
#include "support/foreign_windows.h"
#include "support/named_case.h"
#include "support/test_support.h"
#include "support/window_tree.h"

namespace {

LONG ExStyleOf(HWND window)
{
    return GetWindowLongW(window, GWL_EXSTYLE);
}

LONG StyleOf(HWND window)
{
    return GetWindowLongW(window, GWL_STYLE);
}

}  // namespace

TEST(DesktopHost, NoneWhenNoProgmanOrWorkerWHoldsTheDesktopView)
{
    // The test needs a session without a desktop host, as a real one would be found whatever is
    // made below.
    ASSERT_EQ(nullptr, FindDesktopHost());
    FakeDesktopHost emptyWorker(L"WorkerW", false);
    FakeDesktopHost emptyProgman(L"Progman", false);
    FakeDesktopHost otherClassWithView(L"LowpaneNotADesktop", true);
    ASSERT_NE(nullptr, emptyWorker.window());
    ASSERT_NE(nullptr, emptyProgman.window());
    // Confirms that the third window really holds the view, so its class is what rules it out.
    ASSERT_NE(nullptr, FindWindowExW(otherClassWithView.window(), nullptr, L"SHELLDLL_DefView", nullptr));
    EXPECT_EQ(nullptr, FindDesktopHost());
}

// The parameter is the window class of the host that holds the desktop view.
class LaterHostWithView : public testing::TestWithParam<const wchar_t*> {};

TEST_P(LaterHostWithView, WinsOverAnEarlierWorkerWWithoutIt)
{
    FakeDesktopHost host(GetParam(), true);
    FakeDesktopHost empty(L"WorkerW", false);
    // Enumeration runs from the top of the Z order down, so raising the empty WorkerW makes the
    // search meet it first. A search that stopped at the first matching class would fail here.
    SetWindowPos(empty.window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const std::vector<HWND> order = TopLevelWindows();
    ASSERT_LT(PositionIn(order, empty.window()), PositionIn(order, host.window()));
    // A negative position would also pass the comparison above, so this makes sure the empty
    // window is in the list at all.
    ASSERT_GE(PositionIn(order, empty.window()), 0);

    EXPECT_EQ(host.window(), FindDesktopHost());
}

INSTANTIATE_TEST_SUITE_P(DesktopHost, LaterHostWithView, testing::Values(L"WorkerW", L"Progman"));

TEST(DesktopHost, FirstQualifyingWindowInEnumerationOrderWins)
{
    FakeDesktopHost progman(L"Progman", true);
    FakeDesktopHost worker(L"WorkerW", true);
    // Each of the two takes its turn in front, which shows that the order decides and neither
    // class is preferred.
    for (HWND first : {progman.window(), worker.window()}) {
        SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        const std::vector<HWND> order = TopLevelWindows();
        HWND second = first == progman.window() ? worker.window() : progman.window();
        ASSERT_LT(PositionIn(order, first), PositionIn(order, second));
        EXPECT_EQ(first, FindDesktopHost());
    }
}

TEST(AttachToDesktop, TopmostWindowLosesTopmostKeepsItsPlaceAndBecomesALayeredChildOfTheHost)
{
    FakeDesktopHost host(L"WorkerW", true);
    ForeignWindowHost foreign;
    HWND window = foreign.Create(L"topmost", L"LowpaneForeignWindow", kForeignDefaultStyle, WS_EX_TOPMOST, 100, 120,
                                 300, 200);
    ASSERT_NE(nullptr, window);
    ASSERT_NE(0, ExStyleOf(window) & WS_EX_TOPMOST);
    ASSERT_EQ(0, ExStyleOf(window) & WS_EX_LAYERED);
    RECT before = {};
    GetWindowRect(window, &before);

    EXPECT_EQ(1, AttachToDesktop(window));
    ASSERT_TRUE(WaitForHandedOverMinimizeAndRestore(window));

    EXPECT_EQ(0, ExStyleOf(window) & WS_EX_TOPMOST);
    EXPECT_NE(0, ExStyleOf(window) & WS_EX_LAYERED);
    EXPECT_EQ(host.window(), RealParent(window));
    RECT after = {};
    GetWindowRect(window, &after);
    EXPECT_TRUE(SameRect(before, after)) << after.left << "," << after.top << "," << after.right << ","
                                         << after.bottom;
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsIconic(window));
}

TEST(AttachToDesktop, WithoutAHostNothingIsDoneAndTheDesktopWindowIsNeverTheParent)
{
    ForeignWindowHost foreign;
    HWND window = foreign.Create(L"no host");
    ASSERT_NE(nullptr, window);
    // Start under some other parent, so the re-parenting shows.
    HWND elsewhere = CreateRecordingWindow(L"elsewhere");
    // SetParent with a null parent makes a window a child of the desktop window. Starting from
    // another parent, an attach that passed on the missing host would be seen as a change.
    SetParent(window, elsewhere);
    ASSERT_EQ(elsewhere, RealParent(window));
    ASSERT_EQ(nullptr, FindDesktopHost());

    EXPECT_EQ(0, AttachToDesktop(window));

    EXPECT_EQ(elsewhere, RealParent(window));
    // The layered style must not be added either, so the host has to be looked up before the
    // window is altered.
    EXPECT_EQ(0, ExStyleOf(window) & WS_EX_LAYERED);
}

struct DetachCase {
    DWORD exStyle;
};

class Detach : public testing::TestWithParam<NamedCase<DetachCase>> {};

TEST_P(Detach, PutsBackTheParentAndTheStylesReadAtRegistrationAndShowsTheWindow)
{
    FakeDesktopHost host(L"Progman", true);
    ForeignWindowHost foreign;
    HWND window = foreign.Create(L"pinned", L"LowpaneForeignWindow", kForeignDefaultStyle, GetParam().exStyle);
    ASSERT_NE(nullptr, window);
    const LONG exStyleBefore = ExStyleOf(window);
    const LONG styleBefore = StyleOf(window);

    ASSERT_EQ(1, RegisterWindow(window));
    ASSERT_EQ(host.window(), RealParent(window));
    EXPECT_EQ(exStyleBefore, RegisteredWindows().entries[0].savedExStyle);
    EXPECT_EQ(styleBefore, RegisteredWindows().entries[0].savedStyle);
    // Changes the window makes to itself while pinned are not kept.
    SetWindowLongW(window, GWL_EXSTYLE, ExStyleOf(window) | WS_EX_CLIENTEDGE);
    ShowWindow(window, SW_HIDE);

    UnregisterWindow(PinnedWindowAt(0));

    EXPECT_EQ(GetDesktopWindow(), RealParent(window));
    EXPECT_EQ(exStyleBefore, ExStyleOf(window));
    EXPECT_EQ(styleBefore, StyleOf(window));
    EXPECT_TRUE(IsWindowVisible(window));
}

// Attaching adds the layered style. LayeredBefore makes sure the release does not simply strip
// that bit, since the window had it of its own accord, while Plain has to lose it.
const NamedCase<DetachCase> kDetachCases[] = {
    {"Plain", {0}},
    {"ToolWindow", {WS_EX_TOOLWINDOW}},
    {"LayeredBefore", {WS_EX_LAYERED}},
};

INSTANTIATE_TEST_SUITE_P(DetachFromDesktop, Detach, testing::ValuesIn(kDetachCases), CaseName());

TEST(ShowCommands, RestoreAllOnAnEmptyTableTouchesNoWindow)
{
    RestoreAll();
    EXPECT_EQ(nullptr, RegisteredWindows().entries);

    // A released entry still sits in the block past count.
    FakeDesktopHost host(L"Progman", true);
    HWND window = CreateRecordingWindow();
    ASSERT_EQ(1, RegisterWindow(window));
    UnregisterWindow(PinnedWindowAt(0));
    ASSERT_EQ(0, RegisteredWindows().count);
    ASSERT_EQ(window, RegisteredWindows().entries[0].handle);
    ShowWindow(window, SW_MINIMIZE);
    ClearLog(window);

    RestoreAll();

    EXPECT_TRUE(IsIconic(window));
    EXPECT_EQ(0, LogOf(window).total());
}

TEST(ShowCommands, RestoreAllMinimizesThenRestoresEveryNormalWindow)
{
    FakeDesktopHost host(L"WorkerW", true);
    std::vector<HWND> windows = CreateSortedWindows(2);
    for (HWND window : windows) {
        ASSERT_EQ(1, RegisterWindow(window));
        ASSERT_FALSE(IsIconic(window));
        // Attaching sends a minimize and a restore of its own, which would otherwise be counted
        // below.
        ClearLog(window);
    }

    RestoreAll();

    // These are the WM_SIZE kinds in the order received. The end state alone would not do, since a
    // window that was never touched is not minimized either.
    const std::vector<WPARAM> minimizedThenRestored = {SIZE_MINIMIZED, SIZE_RESTORED};
    for (HWND window : windows) {
        EXPECT_EQ(minimizedThenRestored, LogOf(window).sizeKinds);
        EXPECT_FALSE(IsIconic(window));
    }
}

TEST(ShowCommands, MinimizeAllMinimizesEveryPinnedWindow)
{
    FakeDesktopHost host(L"WorkerW", true);
    ForeignWindowHost foreign;
    HWND first = foreign.Create(L"first");
    HWND second = foreign.Create(L"second");
    ASSERT_EQ(1, RegisterWindow(first));
    ASSERT_EQ(1, RegisterWindow(second));
    ASSERT_TRUE(WaitForHandedOverMinimizeAndRestore(first));
    ASSERT_TRUE(WaitForHandedOverMinimizeAndRestore(second));
    ASSERT_FALSE(IsIconic(first));
    ASSERT_FALSE(IsIconic(second));

    MinimizeAll();

    // Handed to the windows' program without waiting for it.
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(first) && IsIconic(second); }, 5000));
}

// showBefore is the ShowWindow command that sets the starting state, and iconicAfter is whether
// one toggle should leave the window minimized.
struct ToggleCase {
    int showBefore;
    bool iconicAfter;
};

class Toggle : public testing::TestWithParam<NamedCase<ToggleCase>> {};

TEST_P(Toggle, RestoresAMinimizedWindowAndMinimizesAnyOther)
{
    FakeDesktopHost host(L"WorkerW", true);
    ForeignWindowHost foreign;
    HWND window = foreign.Create(L"toggled");
    ASSERT_EQ(1, RegisterWindow(window));
    ASSERT_TRUE(WaitForHandedOverMinimizeAndRestore(window));
    ShowWindow(window, GetParam().showBefore);
    ASSERT_EQ(GetParam().showBefore == SW_MINIMIZE, IsIconic(window) != FALSE);

    ToggleMinimize(PinnedWindowAt(0));

    // Handed to the window's program without waiting for it.
    EXPECT_TRUE(WaitUntil([&] { return GetParam().iconicAfter == (IsIconic(window) != FALSE); }, 5000));
    EXPECT_TRUE(IsWindowVisible(window));
}

// The toggle asks just whether the window is minimized. A maximized window is therefore minimized
// as well, and not brought back to normal size.
const NamedCase<ToggleCase> kToggleCases[] = {
    {"Minimized", {SW_MINIMIZE, false}},
    {"Normal", {SW_SHOWNORMAL, true}},
    {"Maximized", {SW_MAXIMIZE, true}},
};

INSTANTIATE_TEST_SUITE_P(ToggleMinimize, Toggle, testing::ValuesIn(kToggleCases), CaseName());
