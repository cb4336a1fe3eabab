#include <gtest/gtest.h>

#include <vector>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/session_end.h"
#include "app/tray_icon.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"
#include "pinning_windows.h"
#include "support/foreign_windows.h"
#include "support/test_support.h"

namespace {

struct SavedWindow {
    HWND handle;
    LONG exStyle;
    LONG style;
};

void PostTrayClick(HWND mainWindow, UINT mouseMessage)
{
    PostMessageW(mainWindow, WM_APP, kTrayIconId, mouseMessage);
}

// Sleeps without handling messages, so nothing posted to this thread runs.
void SleepWithoutMessages(DWORD milliseconds)
{
    Sleep(milliseconds);
}

}  // namespace

TEST(ProgramEnd, DestroyingTheMainWindowReleasesEveryPinnedWindowAndEmptiesTheTable)
{
    FakeDesktopHost host(L"WorkerW", true);
    ForeignWindowHost foreign;
    HWND mainWindow = CreateInProcessMainWindow();
    ASSERT_NE(nullptr, mainWindow);
    std::vector<SavedWindow> pinned;
    for (DWORD exStyle : {0ul, static_cast<unsigned long>(WS_EX_TOOLWINDOW), static_cast<unsigned long>(WS_EX_LAYERED)}) {
        HWND window = foreign.Create(L"pinned", L"LowpaneForeignWindow", kForeignDefaultStyle, exStyle);
        ASSERT_NE(nullptr, window);
        pinned.push_back({window, GetWindowLongW(window, GWL_EXSTYLE), GetWindowLongW(window, GWL_STYLE)});
        ASSERT_EQ(1, RegisterWindow(window));
        ASSERT_EQ(host.window(), RealParent(window));
    }

    DestroyWindow(mainWindow);

    for (const SavedWindow& window : pinned) {
        EXPECT_EQ(GetDesktopWindow(), RealParent(window.handle));
        EXPECT_EQ(window.exStyle, GetWindowLongW(window.handle, GWL_EXSTYLE));
        EXPECT_EQ(window.style, GetWindowLongW(window.handle, GWL_STYLE));
    }
    EXPECT_EQ(0, RegisteredWindows().count);
    EXPECT_TRUE(ProgramIsClosing());
    // The block itself goes once the message loop has ended.
    EXPECT_EQ(512, RegisteredWindows().capacity);
    EXPECT_EQ(0, RegisterWindow(pinned[0].handle)) << "nothing is pinned once closing";
    // Taken off this thread's queue: the test's own loop must not end.
    MSG quit;
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

class TrayClicks : public testing::Test {
protected:
    void SetUp() override
    {
        mainWindow_ = CreateInProcessMainWindow();
        ASSERT_NE(nullptr, mainWindow_);
        foreignWindow_ = foreign_.Create(L"pinned");
        ASSERT_NE(nullptr, foreignWindow_);
        ASSERT_EQ(1, RegisterWindow(foreignWindow_));
        // An own window as well: it counts what it is told.
        ownWindow_ = CreateRecordingWindow(L"pinned own");
        ASSERT_EQ(1, RegisterWindow(ownWindow_));
        ASSERT_TRUE(WaitForHandedOverMinimizeAndRestore(foreignWindow_));
        ASSERT_FALSE(IsIconic(foreignWindow_));
        ClearLog(ownWindow_);
    }

    void TearDown() override
    {
        if (mainWindow_) {
            DestroyWindow(mainWindow_);
        }
    }

    FakeDesktopHost host_{L"WorkerW", true};
    ForeignWindowHost foreign_;
    HWND mainWindow_ = nullptr;
    HWND foreignWindow_ = nullptr;
    HWND ownWindow_ = nullptr;
};

TEST_F(TrayClicks, SingleClickRestoresOnceAfterTheDoubleClickTimeOnTheMainThread)
{
    ShowWindow(foreignWindow_, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(foreignWindow_));
    const DWORD doubleClickTime = GetDoubleClickTime();

    PostTrayClick(mainWindow_, WM_LBUTTONUP);
    PumpMessagesFor(doubleClickTime / 3);
    EXPECT_TRUE(IsIconic(foreignWindow_)) << "restored before the double-click time was over";
    // The restore is handed to this thread: while it handles no messages
    // nothing happens, however long the wait.
    SleepWithoutMessages(doubleClickTime + 500);
    EXPECT_TRUE(IsIconic(foreignWindow_)) << "restored off the main thread";
    EXPECT_TRUE(LogOf(ownWindow_).sizeKinds.empty());

    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(foreignWindow_); }, 5000));
    PumpMessagesFor(doubleClickTime + 300);
    EXPECT_EQ((std::vector<WPARAM>{SIZE_MINIMIZED, SIZE_RESTORED}), LogOf(ownWindow_).sizeKinds);
    EXPECT_FALSE(IsIconic(ownWindow_));
}

TEST_F(TrayClicks, DoubleClickMinimizesAndCancelsThePendingRestore)
{
    const DWORD doubleClickTime = GetDoubleClickTime();

    // What a double click delivers: up, double click, up, the second click
    // coming a little after the first.
    PostTrayClick(mainWindow_, WM_LBUTTONUP);
    PumpMessagesFor(doubleClickTime / 5);
    ASSERT_FALSE(IsIconic(foreignWindow_));
    PostTrayClick(mainWindow_, WM_LBUTTONDBLCLK);
    PostTrayClick(mainWindow_, WM_LBUTTONUP);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(foreignWindow_) != FALSE; }, doubleClickTime / 2));
    PumpMessagesFor(doubleClickTime + 500);

    EXPECT_TRUE(IsIconic(foreignWindow_));
    EXPECT_TRUE(IsIconic(ownWindow_));
    EXPECT_EQ((std::vector<WPARAM>{SIZE_MINIMIZED}), LogOf(ownWindow_).sizeKinds);
}

// A session-end query that no WM_ENDSESSION follows counts as cancelled once
// the wait is over (shortened here); an answer ends the wait.
TEST(SessionEndWait, AQueryAloneIsCancelledAfterTheWaitAndAnAnswerEndsTheWait)
{
    FakeDesktopHost host(L"WorkerW", true);
    ForeignWindowHost foreign;
    g_sessionEndAnswerWait = 300;
    HWND mainWindow = CreateInProcessMainWindow();
    ASSERT_NE(nullptr, mainWindow);
    HWND window = foreign.Create(L"pinned");
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(1, RegisterWindow(window));

    // No answer: pinned again once the wait is over, not before.
    EXPECT_EQ(TRUE, SendMessageW(mainWindow, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    EXPECT_FALSE(IsRegisteredWindow(window));
    EXPECT_EQ(GetDesktopWindow(), RealParent(window));
    EXPECT_TRUE(WaitUntil([&] { return IsRegisteredWindow(window); }, 3000));
    EXPECT_EQ(host.window(), RealParent(window));

    // Cancelled: pinned again at once; the wait that ran is over with it, so
    // a window the user releases afterwards stays released.
    EXPECT_EQ(TRUE, SendMessageW(mainWindow, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    EXPECT_EQ(0, SendMessageW(mainWindow, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF));
    EXPECT_TRUE(IsRegisteredWindow(window));
    UnregisterWindow(window);
    ASSERT_FALSE(IsRegisteredWindow(window));
    PumpMessagesFor(3 * g_sessionEndAnswerWait);
    EXPECT_FALSE(IsRegisteredWindow(window));

    // The real end: the program ends as at exit, and nothing is pinned again.
    ASSERT_EQ(1, RegisterWindow(window));
    EXPECT_EQ(TRUE, SendMessageW(mainWindow, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    SendMessageW(mainWindow, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_FALSE(IsWindow(mainWindow));
    PumpMessagesFor(3 * g_sessionEndAnswerWait);
    EXPECT_FALSE(IsRegisteredWindow(window));
    EXPECT_EQ(GetDesktopWindow(), RealParent(window));
    g_sessionEndAnswerWait = kSessionEndAnswerWait;
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}
