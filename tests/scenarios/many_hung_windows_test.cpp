#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/command_ids.h"
#include "support/processes.h"
#include "support/scenario_test.h"

// Many windows whose programs stop answering at the first attach: the tray
// stays answered, Lowpane holds a bounded number of threads, the exit ends
// in time, and what the exit could not give back is given back whole, with
// no new start, once its program answers again.
namespace {

constexpr DWORD kMenuWithin = 2000;  // a whole pass of pins costs one second of waiting at most
constexpr DWORD kExitWithin = 3000;
constexpr DWORD kQueryAnsweredWithin = 2000;
// Lowpane's own threads beside its workers: main, crash watcher, and what
// the platform starts for it.
constexpr int kWorkersAtMost = 16;
constexpr int kThreadsOfItsOwnAtMost = 8;
constexpr DWORD kGivenBackWithin = 20000;

bool IsLayered(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

// Top-level, visible and with its own styles again: nothing of Lowpane left on it.
bool IsGivenBackWhole(HWND window, const WindowStyles& before)
{
    return IsReleased(window) && IsWindowVisible(window) && StylesOf(window) == before;
}

// Layered windows whose attributes were never set are not drawn.
bool HasLayeredAttributes(HWND window)
{
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    return GetLayeredWindowAttributes(window, &key, &alpha, &flags) != FALSE;
}

bool Answers(HWND window)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, &result) != 0;
}

struct HungCase {
    const char* name;
    int windows;
    bool ownThreads;            // each window on a thread of its own, else all on one
    const char* behaviour;      // where the thread stops answering
};

void PrintTo(const HungCase& c, std::ostream* out)
{
    *out << c.name;
}

class ManyHungWindows : public ScenarioTest, public ::testing::WithParamInterface<HungCase> {
protected:
    ManyHungWindows() : ScenarioTest(kNoDesktop) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ScenarioTest::SetUp());
        ASSERT_NE(nullptr, UseDesktopOfAnotherProcess(L"Progman"));
        ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, L"_keyword.txt"), "Notes\r\n"));
    }

    void TearDown() override
    {
        host.Wake();
        if (program.main() && IsWindow(program.main())) {
            EXPECT_TRUE(program.ExitThroughMenu());
        }
        // A finisher that outlived its case must not meet the next one.
        EndProcessesNamed(L"lowpane.exe");
    }

    void ApplyKeywords() { PostTrayClick(program.main(), WM_MBUTTONUP); }

    DWORD MillisecondsToExit()
    {
        const DWORD start = GetTickCount();
        PostCommand(program.main(), kCmdExit);
        EXPECT_EQ(0, program.WaitForEnd(30000));
        return GetTickCount() - start;
    }

    // Once the program answers again, with Lowpane ended: each window comes
    // back whole, and the finisher ends once none is left.
    void ExpectEachGivenBackAfterTheExit(const std::vector<HWND>& windows, const std::vector<WindowStyles>& before)
    {
        ExpectEachGivenBackAfterTheExitWhile(windows, before, true);
    }

    // `alone`: no other Lowpane runs, so the finisher's end can be seen.
    void ExpectEachGivenBackAfterTheExitWhile(const std::vector<HWND>& windows, const std::vector<WindowStyles>& before,
                                              bool alone)
    {
        host.Wake();
        ASSERT_TRUE(WaitUntil([&] { return Answers(windows.front()); }, 5000));
        EXPECT_TRUE(WaitUntil(
            [&] {
                for (size_t i = 0; i < windows.size(); ++i) {
                    if (!IsGivenBackWhole(windows[i], before[i])) {
                        return false;
                    }
                }
                return true;
            },
            kGivenBackWithin));
        int left = 0;
        for (size_t i = 0; i < windows.size(); ++i) {
            if (!IsGivenBackWhole(windows[i], before[i])) {
                ++left;
                ADD_FAILURE() << "window " << i << ": top-level " << IsReleased(windows[i]) << ", visible "
                              << IsWindowVisible(windows[i]) << ", layered " << IsLayered(windows[i]);
            }
        }
        EXPECT_EQ(0, left);
        if (alone) {
            EXPECT_TRUE(WaitUntil([] { return !ProcessNamedRuns(L"lowpane.exe"); }, 10000))
                << "the finisher ends once every window is back";
        }
    }
};

}  // namespace

TEST_P(ManyHungWindows, TheMenuOpensInTimeTheWorkersAreBoundedAndTheExitLeavesNoWindowBehind)
{
    const HungCase& c = GetParam();
    std::vector<HWND> windows;
    std::vector<WindowStyles> before;
    for (int i = 0; i < c.windows; ++i) {
        const std::wstring title = L"Notes " + std::to_wstring(i);
        const int x = 20 + (i % 10) * 60;
        const int y = 20 + (i / 10) * 60;
        HWND window = c.ownThreads ? host.CreateOnOwnThread(title, x, y, 200, 120)
                                   : host.Create(title, L"LowpaneForeignWindow", kForeignDefaultStyle, 0, x, y, 200, 120);
        ASSERT_NE(nullptr, window);
        windows.push_back(window);
        before.push_back(StylesOf(window));
    }
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    const int threadsBefore = ThreadsOf(program.pid());
    // Each thread answers the pass's questions, then stops at its first attach.
    for (HWND window : windows) {
        host.Behave(window, c.behaviour, 60000);
        if (!c.ownThreads) {
            break;
        }
    }

    const DWORD start = GetTickCount();
    ApplyKeywords();
    EXPECT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    EXPECT_LT(GetTickCount() - start, kMenuWithin) << "the tray menu after the pass";
    EXPECT_TRUE(WaitUntil([&] { return RecordNames(program, windows.front()); }, 5000));
    EXPECT_LE(ThreadsOf(program.pid()), threadsBefore + kWorkersAtMost + kThreadsOfItsOwnAtMost);

    const DWORD releaseStart = GetTickCount();
    PostCommand(program.main(), kCmdUnregisterAll);
    EXPECT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    EXPECT_LT(GetTickCount() - releaseStart, kMenuWithin) << "the tray menu after release all";
    EXPECT_LE(ThreadsOf(program.pid()), threadsBefore + kWorkersAtMost + kThreadsOfItsOwnAtMost);

    // The session's end asks, then is cancelled: the query is answered in time.
    const DWORD queryStart = GetTickCount();
    DWORD_PTR answer = 0;
    EXPECT_NE(0, SendMessageTimeoutW(program.main(), WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 30000, &answer));
    EXPECT_LT(GetTickCount() - queryStart, kQueryAnsweredWithin);
    EXPECT_EQ(static_cast<DWORD_PTR>(TRUE), answer);
    PostMessageW(program.main(), WM_ENDSESSION, FALSE, 0);

    EXPECT_LT(MillisecondsToExit(), kExitWithin);
    ASSERT_NO_FATAL_FAILURE(ExpectEachGivenBackAfterTheExit(windows, before));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManyHungWindows,
    ::testing::Values(HungCase{"FiftyWindowsOfOneThreadStoppingAtTheFirstAttach", 50, false, "hang-thread-on-layered"},
                      HungCase{"TwentyWindowsEachOnAThreadOfItsOwn", 20, true, "hang-on-layered"}),
    [](const ::testing::TestParamInfo<HungCase>& info) { return std::string(info.param.name); });

// A window that answers beside a hung thread of the same program: it is
// given back at the exit or, where the platform makes it wait for the hung
// thread, stays pinned and visible until the finisher can give it back
// whole. Neither is ever left top-level and layered, or hidden.
TEST_F(ManyHungWindows, AnAnsweringWindowBesideAHungThreadOfItsProgramIsNeverLeftHidden)
{
    HWND hung = host.CreateOnOwnThread(L"Notes - stops when given back", 100, 100);
    HWND answering = host.Create(L"Notes - answers", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 500, 100);
    ASSERT_NE(nullptr, hung);
    ASSERT_NE(nullptr, answering);
    const std::vector<HWND> windows = {hung, answering};
    const std::vector<WindowStyles> before = {StylesOf(hung), StylesOf(answering)};
    ASSERT_TRUE(program.Start());
    ApplyKeywords();
    ASSERT_TRUE(WaitPinned(hung));
    ASSERT_TRUE(WaitPinned(answering));
    ASSERT_TRUE(WaitUntil([&] { return IsAttachOver(hung) && IsAttachOver(answering); }, 20000));
    PumpMessagesFor(1500);
    host.Behave(hung, "hang-on-unlayered", 60000);

    EXPECT_LT(MillisecondsToExit(), kExitWithin);
    // Until the hung thread answers: each window is drawn, pinned or
    // top-level (layered only with the attributes that draw it), or given
    // back whole.
    const DWORD watchUntil = GetTickCount() + 1500;
    while (GetTickCount() < watchUntil) {
        for (size_t i = 0; i < windows.size(); ++i) {
            const bool drawn = IsWindowVisible(windows[i]) && (!IsLayered(windows[i]) || HasLayeredAttributes(windows[i]));
            const bool pinnedAndDrawn = drawn && (Pinned(windows[i]) || (windows[i] == hung && IsReleased(hung)));
            EXPECT_TRUE(pinnedAndDrawn || IsGivenBackWhole(windows[i], before[i]))
                << "window " << i << " top-level " << IsReleased(windows[i]) << " layered " << IsLayered(windows[i]);
        }
        PumpMessagesFor(100);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectEachGivenBackAfterTheExit(windows, before));
}

// A crash while an attach is stuck: the crash give-back cannot finish that
// window, the finisher does once its program answers. A start meanwhile is
// not refused and leaves the window to the finisher.
TEST_F(ManyHungWindows, AfterACrashTheFinisherGivesBackWhatTheCrashCouldNotAndAStartMeanwhileLeavesItAlone)
{
    HWND hung = host.CreateOnOwnThread(L"Notes - stops when layered", 100, 100);
    ASSERT_NE(nullptr, hung);
    const std::vector<WindowStyles> before = {StylesOf(hung)};
    ASSERT_TRUE(program.Start());
    host.Behave(hung, "hang-on-layered", 60000);
    ApplyKeywords();
    ASSERT_TRUE(WaitUntil([&] { return RecordNames(program, hung); }, 5000));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));

    ASSERT_TRUE(program.Crash());
    EXPECT_EQ(static_cast<int>(EXCEPTION_ACCESS_VIOLATION), program.WaitForEnd(20000));

    ASSERT_TRUE(program.Start()) << "a start while the finisher runs";
    EXPECT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    ASSERT_NO_FATAL_FAILURE(ExpectEachGivenBackAfterTheExitWhile(std::vector<HWND>{hung}, before, false));
    EXPECT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    PumpMessagesFor(1000);
    EXPECT_TRUE(IsGivenBackWhole(hung, before[0])) << "the start leaves it as the finisher gave it back";
}
