#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "pinning/foreign_calls.h"
#include "pinning/registered_windows.h"
#include "support/foreign_windows.h"
#include "support/processes.h"
#include "support/scenario_support.h"
#include "support/test_support.h"

// Calls on windows whose programs stop answering at the first attach hold
// a bounded number of this process's threads: one per thread of the other
// program at most (a thread carries out one call at a time), and no more
// than sixteen in all; the rest wait their turn and are carried out once
// the programs answer.
namespace {

constexpr int kWorkersAtMost = 16;

struct BoundCase {
    const char* name;
    int windows;
    bool ownThreads;
    int workersAtMost;  // beyond the threads before the pass
};

void PrintTo(const BoundCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr UINT kJobDone = WM_APP + 41;

// The workers' reports handed to the table, as the main window does.
LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kJobDone) {
        FinishForeignJob(static_cast<ForeignJobId>(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class WorkerBounds : public testing::TestWithParam<BoundCase> {
protected:
    void SetUp() override
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = ReceiverProc;
        windowClass.lpszClassName = L"LowpaneWorkerBoundsReceiver";
        RegisterClassW(&windowClass);
        receiver_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                    nullptr);
        ASSERT_NE(nullptr, receiver_);
        ReportForeignJobsTo(receiver_, kJobDone);
    }
    void TearDown() override
    {
        apps.Wake();
        ReportForeignJobsTo(nullptr, 0);
        DestroyWindow(receiver_);
    }

    FakeDesktopHost shell{L"Progman", true};
    ForeignWindowHost apps;
    HWND receiver_ = nullptr;
};

}  // namespace

TEST_P(WorkerBounds, HungWindowsHoldABoundedNumberOfThreadsAndAreAllPinnedOnceTheyAnswer)
{
    const BoundCase& c = GetParam();
    std::vector<HWND> windows;
    for (int i = 0; i < c.windows; ++i) {
        HWND window = c.ownThreads ? apps.CreateOnOwnThread(L"止まる窓", 10 * i, 10 * i, 200, 100)
                                   : apps.Create(L"止まる窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 10 * i,
                                                 10 * i, 200, 100);
        ASSERT_NE(nullptr, window);
        windows.push_back(window);
        apps.Behave(window, c.ownThreads ? "hang-on-layered" : "hang-thread-on-layered", 60000);
        if (!c.ownThreads) {
            break;
        }
    }
    for (int i = 1; !c.ownThreads && i < c.windows; ++i) {
        windows.push_back(apps.Create(L"止まる窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 10 * i, 10 * i,
                                      200, 100));
        ASSERT_NE(nullptr, windows.back());
    }
    const int threadsBefore = ThreadsOf(GetCurrentProcessId());

    EXPECT_EQ(c.windows, RegisterWindows(windows.data(), static_cast<int>(windows.size())));
    int most = ThreadsOf(GetCurrentProcessId()) - threadsBefore;
    EXPECT_LE(most, c.workersAtMost);
    for (HWND window : windows) {
        EXPECT_TRUE(IsWindowBusy(window));
    }

    EXPECT_TRUE(WaitUntil(
        [&] {
            // Each waiting attach meets its own stop once it runs: woken again.
            apps.Wake();
            const int now = ThreadsOf(GetCurrentProcessId()) - threadsBefore;
            most = now > most ? now : most;
            for (HWND window : windows) {
                if (IsWindowBusy(window) || !IsPinnedTo(window, shell.window())) {
                    return false;
                }
            }
            return true;
        },
        30000))
        << "each waiting call is carried out once its program answers";
    EXPECT_LE(most, c.workersAtMost);
    UnregisterAll();
    EXPECT_TRUE(WaitUntil([&] { return PinnedWindowCount() == 0; }, 10000));
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkerBounds,
                         testing::Values(BoundCase{"TwentyThreadsOneWindowEach", 20, true, kWorkersAtMost},
                                         BoundCase{"OneThreadWithTwentyWindows", 20, false, 1}),
                         [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });
