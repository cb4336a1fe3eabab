#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "pinning/desktop_attach.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"
#include "pinning_windows.h"
#include "support/foreign_windows.h"
#include "support/test_support.h"

// Only visible top-level windows are taken into the table, so the windows
// here are shown.

namespace {

// Both halves must hold: a window that was moved under the host but not made layered, or the other
// way round, does not count as attached.
bool IsAttachedTo(HWND window, HWND host)
{
    return RealParent(window) == host && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

// Not the opposite of IsAttachedTo: a window left half way fails both. It suits windows that had
// no layered style of their own; one that was layered before pinning would fail here even with its
// style correctly restored.
bool IsReleased(HWND window)
{
    return RealParent(window) == GetDesktopWindow() && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) == 0;
}

}  // namespace

TEST(RegisteredWindows, EntriesStandInAscendingHandleOrder)
{
    FakeDesktopHost host(L"WorkerW", true);
    const std::vector<HWND> sorted = CreateSortedWindows(3);
    const HWND low = sorted[0], middle = sorted[1], high = sorted[2];
    ShowWindow(middle, SW_MINIMIZE);
    const LONG middleStyle = GetWindowLongW(middle, GWL_STYLE);

    for (HWND window : {high, low, middle}) {
        EXPECT_EQ(1, RegisterWindow(window));
    }

    EXPECT_EQ(sorted, TableHandles());
    EXPECT_EQ(3, RegisteredWindows().count);
    EXPECT_EQ(512, RegisteredWindows().capacity);
    // The saved styles travel with their handle through the sorting.
    EXPECT_EQ(middleStyle, RegisteredWindows().entries[1].savedStyle);
    EXPECT_NE(0, middleStyle & WS_MINIMIZE);
    EXPECT_EQ(0, RegisteredWindows().entries[0].savedStyle & WS_MINIMIZE);
    EXPECT_EQ(0, RegisteredWindows().entries[2].savedStyle & WS_MINIMIZE);
    for (HWND window : sorted) {
        EXPECT_TRUE(IsAttachedTo(window, host.window()));
    }
}

TEST(RegisteredWindows, ReleasingIndexOneOfThreeLeavesTheOtherTwoInOrder)
{
    FakeDesktopHost host(L"WorkerW", true);
    const std::vector<HWND> windows = CreateSortedWindows(3);
    for (HWND window : windows) {
        ASSERT_EQ(1, RegisterWindow(window));
    }

    UnregisterWindow(PinnedWindowAt(1));

    EXPECT_EQ((std::vector<HWND>{windows[0], windows[2]}), TableHandles());
    EXPECT_EQ(2, RegisteredWindows().count);
    EXPECT_EQ(512, RegisteredWindows().capacity);
    EXPECT_TRUE(IsReleased(windows[1]));
    EXPECT_TRUE(IsAttachedTo(windows[0], host.window()));
    EXPECT_TRUE(IsAttachedTo(windows[2], host.window()));
}

TEST(RegisteredWindows, ASecondRegistrationOfAHandleIsRefusedAndKeepsTheFirstStyles)
{
    FakeDesktopHost host(L"WorkerW", true);
    const std::vector<HWND> windows = CreateSortedWindows(2);
    const HWND twice = windows[0], other = windows[1];
    const LONG exStyleBefore = GetWindowLongW(twice, GWL_EXSTYLE);
    ASSERT_EQ(1, RegisterWindow(twice));
    ASSERT_EQ(1, RegisterWindow(other));
    // Cleared after both registrations, so the first pinning of this window is not counted against
    // the refused one.
    ClearLog(twice);

    // Pinned, it is layered now: a second record would save that as its own.
    EXPECT_EQ(0, RegisterWindow(twice));

    EXPECT_EQ(windows, TableHandles());
    EXPECT_EQ(0, LogOf(twice).total()) << "a refused registration touches nothing";
    // The release is what reveals the saved style: had the refused call overwritten it, the window
    // would come back still layered. Index 0 is this window because it has the lower handle.
    UnregisterWindow(PinnedWindowAt(0));
    EXPECT_EQ((std::vector<HWND>{other}), TableHandles());
    EXPECT_EQ(GetDesktopWindow(), RealParent(twice));
    EXPECT_EQ(exStyleBefore, GetWindowLongW(twice, GWL_EXSTYLE));
    EXPECT_TRUE(IsAttachedTo(other, host.window()));
}

TEST(RegisteredWindows, HiddenGoneAndChildWindowsAreRefused)
{
    FakeDesktopHost host(L"WorkerW", true);
    HWND hidden = CreateRecordingWindow(L"hidden", WS_OVERLAPPEDWINDOW);
    HWND gone = CreateRecordingWindow(L"gone");
    DestroyWindow(gone);
    HWND parent = CreateRecordingWindow(L"parent");
    HWND child = CreateWindowExW(0, kRecordingWindowClass, L"child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, child);
    for (HWND window : {hidden, gone, child, static_cast<HWND>(nullptr)}) {
        EXPECT_EQ(0, RegisterWindow(window));
    }
    EXPECT_EQ(0, RegisteredWindows().count);
    EXPECT_EQ(parent, RealParent(child));
    EXPECT_EQ(GetDesktopWindow(), RealParent(hidden));
    EXPECT_EQ(0, GetWindowLongW(hidden, GWL_EXSTYLE) & WS_EX_LAYERED);
    DestroyWindow(parent);
    DestroyWindow(hidden);
}

TEST(RegisteredWindows, NothingIsRegisteredOnceTheProgramIsClosing)
{
    FakeDesktopHost host(L"WorkerW", true);
    HWND window = CreateRecordingWindow(L"too late");
    MarkProgramClosing();
    EXPECT_EQ(0, RegisterWindow(window));
    ResetPinningSetUp();
    EXPECT_EQ(0, RegisteredWindows().count);
    EXPECT_EQ(GetDesktopWindow(), RealParent(window));
    EXPECT_EQ(0, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST(RegisteredWindows, UnregisterAllReleasesEveryWindowOnceAndKeepsTheBlock)
{
    FakeDesktopHost host(L"WorkerW", true);
    const std::vector<HWND> windows = CreateSortedWindows(3);
    for (HWND window : {windows[2], windows[0], windows[1]}) {
        ASSERT_EQ(1, RegisterWindow(window));
    }
    const RegisteredWindow* block = RegisteredWindows().entries;
    for (HWND window : windows) {
        ClearLog(window);
    }

    UnregisterAll();

    EXPECT_EQ(0, RegisteredWindows().count);
    EXPECT_EQ(512, RegisteredWindows().capacity);
    EXPECT_EQ(block, RegisteredWindows().entries);
    for (HWND window : windows) {
        EXPECT_TRUE(IsReleased(window));
        EXPECT_EQ(1, LogOf(window).exStyleChanges);
    }
}

TEST(RegisteredWindows, UnregisterAllOnAnEmptyTableTouchesNoWindow)
{
    UnregisterAll();
    EXPECT_EQ(nullptr, RegisteredWindows().entries);
    EXPECT_EQ(0, RegisteredWindows().capacity);

    // A released entry still sits in the block past count; pin its window
    // again by hand and see that nothing releases it.
    FakeDesktopHost host(L"WorkerW", true);
    HWND window = CreateRecordingWindow(L"stale");
    ASSERT_EQ(1, RegisterWindow(window));
    UnregisterWindow(PinnedWindowAt(0));
    ASSERT_EQ(0, RegisteredWindows().count);
    ASSERT_EQ(window, RegisteredWindows().entries[0].handle);
    ShowWindow(window, SW_HIDE);
    SetParent(window, host.window());
    ClearLog(window);

    UnregisterAll();

    EXPECT_EQ(host.window(), RealParent(window));
    EXPECT_EQ(0, LogOf(window).total());
}

TEST(RegisteredWindows, AnIndexOutsideTheTableChangesNothing)
{
    FakeDesktopHost host(L"WorkerW", true);
    HWND window = CreateRecordingWindow(L"only");
    ASSERT_EQ(1, RegisterWindow(window));
    ClearLog(window);

    // With one entry in a block of 512 these are the edges: below the start, the first slot past
    // count, the last slot of the block, and the first position beyond it.
    for (int index : {-1, 1, 511, 512}) {
        UnregisterWindow(PinnedWindowAt(index));
        ToggleMinimize(PinnedWindowAt(index));
    }

    EXPECT_EQ((std::vector<HWND>{window}), TableHandles());
    EXPECT_TRUE(IsAttachedTo(window, host.window()));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(0, LogOf(window).total());
}

namespace {

// The cast is unchecked, so the context passed along with this callback must point to a vector of
// exactly this type.
void NoteVisit(int index, HWND window, void* context)
{
    static_cast<std::vector<std::pair<int, HWND>>*>(context)->push_back({index, window});
}

}  // namespace

TEST(RegisteredWindows, PruneDropsClosedWindowsAndHandsOnTheNewIndices)
{
    FakeDesktopHost host(L"WorkerW", true);
    const std::vector<HWND> windows = CreateSortedWindows(4);
    const HWND a = windows[0], b = windows[1], c = windows[2], d = windows[3];
    for (HWND window : windows) {
        ASSERT_EQ(1, RegisterWindow(window));
    }
    DestroyWindow(a);
    DestroyWindow(c);

    std::vector<std::pair<int, HWND>> visits;
    PruneClosedWindows(NoteVisit, &visits);

    EXPECT_EQ((std::vector<std::pair<int, HWND>>{{0, b}, {1, d}}), visits);
    EXPECT_EQ((std::vector<HWND>{b, d}), TableHandles());
    EXPECT_EQ(512, RegisteredWindows().capacity);
    EXPECT_TRUE(IsAttachedTo(b, host.window()));
    EXPECT_TRUE(IsAttachedTo(d, host.window()));
}

TEST(RegisteredWindows, PruneOverLiveWindowsKeepsEveryEntry)
{
    FakeDesktopHost host(L"WorkerW", true);
    const std::vector<HWND> windows = CreateSortedWindows(2);
    for (HWND window : windows) {
        ASSERT_EQ(1, RegisterWindow(window));
    }
    std::vector<std::pair<int, HWND>> visits;
    PruneClosedWindows(NoteVisit, &visits);
    // Survivors are reported even when nothing was dropped and their indices did not change.
    EXPECT_EQ((std::vector<std::pair<int, HWND>>{{0, windows[0]}, {1, windows[1]}}), visits);
    EXPECT_EQ(windows, TableHandles());
}

TEST(RegisteredWindows, The513thRegistrationGrowsTheBlockTo1024)
{
    FakeDesktopHost host(L"WorkerW", true);
    std::vector<HWND> windows = CreateSortedWindows(513);
    // Registered from the highest handle down, so every one goes to the front.
    for (int i = 512; i >= 1; --i) {
        ASSERT_EQ(1, RegisterWindow(windows[i]));
    }
    EXPECT_EQ(512, RegisteredWindows().capacity);
    EXPECT_EQ(512, RegisteredWindows().count);

    EXPECT_EQ(1, RegisterWindow(windows[0]));

    EXPECT_EQ(1024, RegisteredWindows().capacity);
    EXPECT_EQ(513, RegisteredWindows().count);
    EXPECT_EQ(windows, TableHandles());
    EXPECT_TRUE(IsAttachedTo(windows[0], host.window()));
}

// The parameter is the number of windows registered before the growth fails.
class FailedGrowth : public testing::TestWithParam<int> {};

TEST_P(FailedGrowth, EmptiesTheTableAndTheNextRegistrationStartsAFreshBlock)
{
    FakeDesktopHost host(L"WorkerW", true);
    const int registeredBefore = GetParam();
    const std::vector<HWND> windows = CreateSortedWindows(registeredBefore + 2);
    for (int i = 0; i < registeredBefore; ++i) {
        ASSERT_EQ(1, RegisterWindow(windows[i]));
    }
    const HWND refused = windows[registeredBefore];
    const HWND next = windows[registeredBefore + 1];
    {
        FailingTableGrowth failing;
        EXPECT_EQ(0, RegisterWindow(refused));
    }
    EXPECT_EQ(nullptr, RegisteredWindows().entries);
    EXPECT_EQ(0, RegisteredWindows().count);
    EXPECT_EQ(0, RegisteredWindows().capacity);
    // Neither recorded nor attached.
    EXPECT_EQ(GetDesktopWindow(), RealParent(refused));
    EXPECT_EQ(0, GetWindowLongW(refused, GWL_EXSTYLE) & WS_EX_LAYERED);

    EXPECT_EQ(1, RegisterWindow(next));

    EXPECT_NE(nullptr, RegisteredWindows().entries);
    EXPECT_EQ(512, RegisteredWindows().capacity);
    EXPECT_EQ((std::vector<HWND>{next}), TableHandles());
    EXPECT_TRUE(IsAttachedTo(next, host.window()));
}

// Growth fails on the first block (nothing held yet) and on the second.
INSTANTIATE_TEST_SUITE_P(RegisteredWindows, FailedGrowth, testing::Values(0, 512));

TEST(RegisteredWindows, FreeingTheTableLeavesItAtItsStartValues)
{
    FakeDesktopHost host(L"WorkerW", true);
    HWND window = CreateRecordingWindow(L"freed");
    ASSERT_EQ(1, RegisterWindow(window));
    UnregisterAll();

    FreeRegisteredWindowTable();

    EXPECT_EQ(nullptr, RegisteredWindows().entries);
    EXPECT_EQ(0, RegisteredWindows().count);
    EXPECT_EQ(0, RegisteredWindows().capacity);
    EXPECT_EQ(1, RegisterWindow(window));
    EXPECT_EQ(512, RegisteredWindows().capacity);
}
