#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/tray_icon.h"
#include "support/dialog_watcher.h"
#include "support/test_support.h"

namespace {

volatile LONG g_actionCount = 0;
volatile LONG g_actionThread = 0;

// Stores the thread before raising the count, so whoever sees the count change also finds the
// thread that did it.
void CountingAction()
{
    InterlockedExchange(&g_actionThread, static_cast<LONG>(GetCurrentThreadId()));
    InterlockedIncrement(&g_actionCount);
}

// The main window made in the test process, as WinMain makes it.
HWND MakeMainWindow()
{
    RegisterMainWindowClass(GetModuleHandleW(nullptr));
    return CreateMainWindow(GetModuleHandleW(nullptr));
}

// Sets only the counters and the action; the click times in TrayClicks stay as earlier clicks left
// them.
void UseCountingAction()
{
    g_actionCount = 0;
    g_actionThread = 0;
    g_app.TrayClicks.singleClickAction = CountingAction;
}

}  // namespace

struct TickCase {
    DWORD now;
    DWORD last;
    DWORD doubleClickTime;
    // The comparison is strict: with t = 500, a difference of 500 still belongs to a double click
    // and 501 does not.
    bool acceptedSingleClick;  // now - last > t
};

class TrayTicks : public testing::TestWithParam<TickCase> {};

TEST_P(TrayTicks, ComparesUnsignedDifferences)
{
    const TickCase& c = GetParam();
    EXPECT_EQ(c.acceptedSingleClick, IsAcceptedSingleClick(c.now, c.last, c.doubleClickTime));
    // The thread's test is the complement: a double click within t cancels.
    EXPECT_EQ(!c.acceptedSingleClick, DoubleClickCameWithin(c.now, c.last, c.doubleClickTime));
}

// Unsigned subtraction carries over the wrap: 0x100 - 0xFFFFFF00 is 0x200, or 512, which exceeds
// 500, while 0x10 - 0xFFFFFF00 is 272 and does not. 0xFFFFFE0C lies exactly 500 ticks before 0,
// which puts the last two rows on either side of the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrayTicks,
    testing::Values(TickCase{1000, 0, 500, true}, TickCase{500, 0, 500, false}, TickCase{501, 0, 500, true},
                    TickCase{700, 300, 500, false},
                    // Across the wrap of the tick counter after 49.7 days.
                    TickCase{0x00000100, 0xFFFFFF00, 500, true}, TickCase{0x00000010, 0xFFFFFF00, 500, false},
                    TickCase{0x00000000, 0xFFFFFE0C, 500, false}, TickCase{0x00000001, 0xFFFFFE0C, 500, true}));

TEST(TrayIcon, IconDataHasTheExactFields)
{
    HWND window = MakeMainWindow();
    ASSERT_NE(nullptr, window);
    const NOTIFYICONDATAW& data = g_app.TrayIconData;
    EXPECT_EQ(sizeof(NOTIFYICONDATAW), data.cbSize);
#if !defined(_WIN64)
    EXPECT_EQ(956u, data.cbSize);
#endif
    EXPECT_EQ(window, data.hWnd);
    EXPECT_EQ(1u, data.uID);
    EXPECT_EQ(7u, data.uFlags);
    EXPECT_EQ(0x8000u, data.uCallbackMessage);
    EXPECT_NE(nullptr, data.hIcon);
    // The image of icon group 101 at the small-icon size of the display
    // scale, which the notification area draws unstretched.
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(data.hIcon, &info));
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    // GetIconInfo hands out copies of both bitmaps, and the caller has to delete them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), bitmap.bmWidth);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), bitmap.bmHeight);
    // With LR_SHARED the system returns the same handle for the same resource and size, so equal
    // handles prove which image was loaded. A shared icon must not be destroyed.
    EXPECT_EQ(data.hIcon, LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON,
                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    EXPECT_STREQ(L"Lowpane", data.szTip);
    EXPECT_EQ(0u, data.dwState);
    EXPECT_EQ(0u, data.dwStateMask);
    EXPECT_STREQ(L"", data.szInfo);
    EXPECT_EQ(0u, data.uVersion);
    EXPECT_STREQ(L"", data.szInfoTitle);
    EXPECT_EQ(0u, data.dwInfoFlags);
    EXPECT_EQ(nullptr, data.hBalloonIcon);
    DestroyWindow(window);
}

TEST(TrayIcon, DestroyingTheMainWindowPostsQuitWithZero)
{
    HWND window = MakeMainWindow();
    ASSERT_NE(nullptr, window);
    DestroyWindow(window);
    MSG message;
    // DestroyWindow returns after the window has handled its destruction, so the quit message is
    // already pending. PM_REMOVE takes it out of the queue, where it could end a later message
    // loop.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(0u, message.wParam);
}

TEST(TrayIcon, SingleClickRunsTheActionOnceAfterTheDoubleClickTime)
{
    UseCountingAction();
    const DWORD t = GetDoubleClickTime();
    const DWORD start = GetTickCount();
    OnTrayLeftButtonUp();
    EXPECT_EQ(0, g_actionCount);
    ASSERT_TRUE(WaitUntil([] { return g_actionCount > 0; }, t * 4));
    // The 20 ms of tolerance cover the coarse steps in which GetTickCount advances.
    EXPECT_GE(GetTickCount() - start, t - 20);
    // Pumps beyond another double-click time, long enough for a timer that repeats to show itself
    // as a second run.
    PumpMessagesFor(t + 200);
    EXPECT_EQ(1, g_actionCount);
    // A one-shot timer of the main thread, not a thread per click.
    EXPECT_EQ(static_cast<LONG>(GetCurrentThreadId()), g_actionThread);
}

TEST(TrayIcon, SecondButtonUpOfADoubleClickIsIgnored)
{
    UseCountingAction();
    OnTrayLeftButtonUp();
    // Comes almost no time after the first release, so the difference is not greater than t and no
    // second action is started.
    OnTrayLeftButtonUp();
    PumpMessagesFor(GetDoubleClickTime() * 2 + 300);
    EXPECT_EQ(1, g_actionCount);
}

TEST(TrayIcon, DoubleClickCancelsThePendingRestore)
{
    UseCountingAction();
    // As a real double click: first release, then the second press a
    // moment later, then the second release.
    OnTrayLeftButtonUp();
    PumpMessagesFor(120);
    OnTrayDoubleClick();
    // This release also falls within t of the first one, so it starts no new wait after the
    // cancelled one.
    OnTrayLeftButtonUp();
    PumpMessagesFor(GetDoubleClickTime() * 2 + 300);
    EXPECT_EQ(0, g_actionCount);
    EXPECT_NE(0u, g_app.TrayClicks.lastDoubleClick);
}

TEST(TrayIcon, TwoClicksFurtherApartThanTheDoubleClickTimeRunTwice)
{
    UseCountingAction();
    OnTrayLeftButtonUp();
    // The extra 150 ms carry the second release past the limit: at t = 500 it comes after 650, and
    // the first action has run by then.
    PumpMessagesFor(GetDoubleClickTime() + 150);
    OnTrayLeftButtonUp();
    PumpMessagesFor(GetDoubleClickTime() * 2 + 300);
    EXPECT_EQ(2, g_actionCount);
}

TEST(TrayIcon, SingleClickActionRunsOnTheMainThreadAndNeverAfterTheWindowIsGone)
{
    HWND window = MakeMainWindow();
    ASSERT_NE(nullptr, window);
    UseCountingAction();
    OnTrayLeftButtonUp();
    PumpMessagesFor(GetDoubleClickTime() * 2 + 300);
    EXPECT_EQ(1, g_actionCount);
    EXPECT_EQ(static_cast<LONG>(GetCurrentThreadId()), g_actionThread) << "the table is the main thread's";

    // A click whose time runs out after the window is gone does nothing.
    PumpMessagesFor(GetDoubleClickTime() + 150);
    // The pause before this release lets it count as a new single click, so a wait really is
    // pending when the window is destroyed.
    OnTrayLeftButtonUp();
    DestroyWindow(window);
    ASSERT_FALSE(IsWindow(window));
    PumpMessagesFor(GetDoubleClickTime() * 2 + 300);
    EXPECT_EQ(1, g_actionCount);
}

TEST(TrayIcon, TaskbarCreatedAddsTheIconAgain)
{
    HWND window = MakeMainWindow();
    ASSERT_NE(nullptr, window);
    ASSERT_NE(0u, g_app.TaskbarCreatedMessage);
    EXPECT_EQ(RegisterWindowMessageW(L"TaskbarCreated"), g_app.TaskbarCreatedMessage);
    // The shell lost the icon: the next NIM_ADD must succeed without a box.
    Shell_NotifyIconW(NIM_DELETE, &g_app.TrayIconData);
    DialogWatcher watcher(IDOK);
    // SendMessageW returns once the handler is done; the pumping afterwards leaves time for a box
    // that would open later.
    EXPECT_EQ(0, SendMessageW(window, g_app.TaskbarCreatedMessage, 0, 0));
    PumpMessagesFor(300);
    EXPECT_TRUE(watcher.seen().empty());
    EXPECT_TRUE(IsWindow(window));
    DestroyWindow(window);
}

namespace {

volatile LONG g_iconAdds = 0;

BOOL WINAPI CountIconAdds(DWORD message, PNOTIFYICONDATAW)
{
    if (message == NIM_ADD) {
        InterlockedIncrement(&g_iconAdds);
    }
    return TRUE;
}

}  // namespace

// A burst of "TaskbarCreated" is one event: the first is handled at once,
// the rest once, when they stop; one that comes after a pause is handled
// at once again.
TEST(TrayIcon, ABurstOfTaskbarCreatedIsHandledAtItsStartAndOnceAtItsEnd)
{
    g_iconAdds = 0;
    g_notifyIcon = CountIconAdds;
    HWND window = MakeMainWindow();
    ASSERT_NE(nullptr, window);
    const LONG atCreation = g_iconAdds;
    for (int i = 0; i < 200; ++i) {
        SendMessageW(window, g_app.TaskbarCreatedMessage, 0, 0);
    }
    EXPECT_EQ(atCreation + 1, g_iconAdds) << "the first, at once";
    PumpMessagesFor(600);
    EXPECT_EQ(atCreation + 2, g_iconAdds) << "the rest, once";
    PumpMessagesFor(300);
    SendMessageW(window, g_app.TaskbarCreatedMessage, 0, 0);
    EXPECT_EQ(atCreation + 3, g_iconAdds) << "after a pause, at once";
    PumpMessagesFor(600);
    EXPECT_EQ(atCreation + 3, g_iconAdds) << "nothing more came";
    DestroyWindow(window);
    g_notifyIcon = Shell_NotifyIconW;
}
