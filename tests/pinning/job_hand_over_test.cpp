#include <gtest/gtest.h>

#include <windows.h>

#include "pinning/crash_give_back.h"
#include "pinning/foreign_calls.h"
#include "pinning/registered_windows.h"
#include "support/foreign_windows.h"
#include "support/scenario_support.h"
#include "support/test_support.h"
#include "support/window_tree.h"

// How work on another program's window comes back to the main thread: a
// job late for its deadline is finished when its worker posts its end,
// and the crash give-back works from the copy the table last published.
namespace {

constexpr UINT kJobDone = WM_APP + 40;
int g_reports = 0;

// Hands each report to the table, as the main window does.
LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kJobDone) {
        ++g_reports;
        FinishForeignJob(static_cast<ForeignJobId>(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A window of this thread that only receives the workers' reports.
class Receiver {
public:
    Receiver()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = ReceiverProc;
        windowClass.lpszClassName = L"LowpaneJobReceiver";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"receiver", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
        g_reports = 0;
        ReportForeignJobsTo(window_, kJobDone);
    }
    ~Receiver()
    {
        ReportForeignJobsTo(nullptr, 0);
        DestroyWindow(window_);
    }
    // Pumps this thread's messages until one more report has been handled.
    bool FinishNextReport(DWORD timeout)
    {
        const int seen = g_reports;
        return WaitUntil([&] { return g_reports > seen; }, timeout);
    }

private:
    HWND window_ = nullptr;
};

bool IsLayered(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

// The shell's stand-in desktop, another program's window and the receiver.
class JobHandOver : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, window); }

    FakeDesktopHost shell{L"Progman", true};
    ForeignWindowHost apps;
    HWND window = apps.Create(L"他のプログラムの窓");
    Receiver receiver;
};

}  // namespace

TEST_F(JobHandOver, AnAttachLateForItsDeadlineIsFinishedWhenItsWorkerReportsItsEnd)
{
    // Stops answering in the attach, past its deadline, then answers again.
    apps.Behave(window, "hang-on-layered", 1500);

    EXPECT_EQ(1, RegisterWindow(window)) << "a late attach counts as pinned";
    EXPECT_TRUE(IsWindowBusy(window));

    ASSERT_TRUE(receiver.FinishNextReport(15000));
    EXPECT_FALSE(IsWindowBusy(window)) << "finished on this thread by the report";
    EXPECT_TRUE(IsRegisteredWindow(window));
    ASSERT_TRUE(WaitUntil([&] { return IsAttachOver(window); }, 10000));
    EXPECT_EQ(shell.window(), RealParent(window));

    UnregisterAll();
    EXPECT_TRUE(WaitUntil([&] { return RealParent(window) == GetDesktopWindow() && !IsLayered(window); }, 10000));
}

TEST_F(JobHandOver, AReportOfAJobFinishedInTimeChangesNothing)
{
    ASSERT_EQ(1, RegisterWindow(window));
    EXPECT_FALSE(IsWindowBusy(window));
    RegisteredWindow before = {};
    ASSERT_TRUE(FindPinnedWindow(window, &before));

    ASSERT_TRUE(receiver.FinishNextReport(10000)) << "every worker reports";
    RegisteredWindow after = {};
    ASSERT_TRUE(FindPinnedWindow(window, &after));
    EXPECT_EQ(before.savedStyle, after.savedStyle);
    EXPECT_EQ(before.savedExStyle, after.savedExStyle);
    EXPECT_EQ(0u, after.job);
    EXPECT_EQ(1, PinnedWindowCount());
    UnregisterAll();
}

TEST(CrashSnapshot, TheGiveBackUsesThePublishedCopyAndPassesOverABusyWindow)
{
    FakeDesktopHost shell(L"Progman", true);
    ForeignWindowHost apps;
    HWND window = apps.Create(L"異常終了で戻る窓");
    ASSERT_NE(nullptr, window);
    const LONG styleBefore = GetWindowLongW(window, GWL_STYLE);
    ASSERT_EQ(1, RegisterWindow(window));
    ASSERT_TRUE(WaitUntil([&] { return IsAttachOver(window); }, 10000));

    RegisteredWindow entry = {};
    ASSERT_TRUE(FindPinnedWindow(window, &entry));
    RegisteredWindow busy = entry;
    busy.job = 1;
    PublishCrashSnapshot(&busy, 1);
    // The published block is a copy: what the caller does to its entries later counts for nothing.
    busy = RegisteredWindow{};
    GiveBackSnapshotWindows(200, 800);
    EXPECT_EQ(shell.window(), RealParent(window)) << "a busy window is left to the record";

    RegisteredWindow copy = entry;
    PublishCrashSnapshot(&copy, 1);
    copy.handle = nullptr;
    GiveBackSnapshotWindows(200, 800);
    ASSERT_TRUE(WaitUntil([&] { return RealParent(window) == GetDesktopWindow() && !IsLayered(window); }, 10000));
    EXPECT_EQ(styleBefore & ~WS_VISIBLE, GetWindowLongW(window, GWL_STYLE) & ~WS_VISIBLE);
}
