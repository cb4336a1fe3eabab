#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "support/scenario_test.h"

// Pinned windows are someone else's: messages that arrive while Lowpane
// waits for another program, the end of the program in the middle of a
// command, menus whose windows changed meanwhile and programs that stop
// answering must neither lose, strand nor freeze one.
namespace {

bool IsLayered(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

// Given back: top-level again and no longer layered.
bool IsGivenBack(HWND window)
{
    return IsReleased(window) && !IsLayered(window);
}

// The windows pinned to the stand-in desktop (its own view left out).
std::set<HWND> PinnedTo(HWND desktop)
{
    std::set<HWND> pinned;
    for (HWND child : DescendantsOf(desktop)) {
        if (IsChildOf(child, desktop) && ClassNameOf(child) != L"SHELLDLL_DefView") {
            pinned.insert(child);
        }
    }
    return pinned;
}

// Wakes a host that stopped answering however the test ends, so that it
// can be told to quit.
class WakeAtEnd {
public:
    explicit WakeAtEnd(ForeignWindowHost& host) : host_(host) {}
    ~WakeAtEnd() { host_.Wake(); }
    WakeAtEnd(const WakeAtEnd&) = delete;
    WakeAtEnd& operator=(const WakeAtEnd&) = delete;

private:
    ForeignWindowHost& host_;
};

bool HasEnded(ScenarioProgram& program)
{
    return WaitForSingleObject(program.process().handle(), 0) == WAIT_OBJECT_0;
}

}  // namespace

class NestedMessages : public ScenarioTest {};
class MenuChoices : public ScenarioTest {};
class HungPrograms : public ScenarioTest {};

TEST_F(NestedMessages, APinnedWindowThatClosesLowpaneWhileARestoreRunsIsGivenBack)
{
    ForeignWindowHost otherHost;
    HWND closer = host.Create(L"最小化で終了させる窓");
    HWND other = otherHost.Create(L"ほかの窓");
    ASSERT_NO_FATAL_FAILURE(StartAndPin({closer, other}));
    host.Behave(closer, "close-lowpane-when-minimized");

    // A single click: every pinned window is minimized and restored.
    PostTrayClick(program.main(), WM_LBUTTONUP);

    EXPECT_EQ(0, program.WaitForEnd(30000)) << "ended through its normal path";
    EXPECT_TRUE(IsGivenBack(closer));
    EXPECT_TRUE(IsGivenBack(other));
}

TEST_F(NestedMessages, LowpaneClosedWhileItAttachesAWindowLeavesItTopLevel)
{
    HWND window = host.Create(L"固定の途中で終了させる窓");
    ASSERT_NE(nullptr, window);
    const WindowStyles before = StylesOf(window);
    ASSERT_TRUE(program.Start());
    host.Behave(window, "close-lowpane-on-layered");

    // The candidate list may shift while an earlier test's windows go away:
    // try again until the choice reached the window.
    for (int attempt = 0; attempt < 5 && !HasEnded(program); ++attempt) {
        const int index = CandidateIndexOf(window);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
        PostCommand(program.main(), kCmdCandidateBase + index);
        WaitUntil([&] { return HasEnded(program); }, 5000);
    }

    ASSERT_EQ(0, program.WaitForEnd(30000));
    EXPECT_TRUE(IsGivenBack(window));
    EXPECT_TRUE(before == StylesOf(window));
}

TEST_F(NestedMessages, ExitChosenWhileTheStartShowsAnErrorPinsNothingAfterwards)
{
    HWND window = host.Create(L"起動時に固定される窓");
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, L"_keyword.txt"), Utf16LeBytes(L"起動時に固定される窓")));
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), std::string("[OPTION]\r\n")));
    // Held open: the save of "/apply 0" fails and its error box stays up
    // inside the creation of the main window.
    HANDLE lock = CreateFileW(program.settingsFile().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    ASSERT_TRUE(program.Start(L"/apply 0"));
    HWND box = program.process().WaitForDialog(20000);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(L"エラー", WindowText(box));

    ASSERT_TRUE(program.Choose(KeysForExit()));
    const int exitCode = program.WaitForEnd(30000);
    CloseHandle(lock);

    EXPECT_EQ(0, exitCode);
    EXPECT_TRUE(IsGivenBack(window)) << "the keywords were not applied after the end";
    EXPECT_TRUE(PinnedTo(desktop()).empty());
}

TEST_F(MenuChoices, ACandidateChosenAfterTheListWasRefilledPinsTheWindowTheMenuShowed)
{
    std::vector<HWND> windows;
    for (const wchar_t* title : {L"窓その一", L"窓その二", L"窓その三", L"窓その四", L"窓その五"}) {
        windows.push_back(host.Create(title));
        ASSERT_NE(nullptr, windows.back());
    }
    ASSERT_TRUE(program.Start());
    // In the program's list order.
    std::sort(windows.begin(), windows.end(),
              [](HWND a, HWND b) { return CandidateIndexOf(a) < CandidateIndexOf(b); });
    // Two windows listed before the chosen one go away from the list; the
    // open menu's own window comes into it, so the list shifts by one.
    const std::set<HWND> byKeyword = {windows[0], windows[1]};
    const HWND chosen = windows[2];
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, L"_keyword.txt"),
                               Utf16LeBytes(WindowText(windows[0]) + L"\r\n" + WindowText(windows[1]))));
    const int chosenIndex = CandidateIndexOf(chosen);
    ASSERT_GT(chosenIndex, CandidateIndexOf(windows[1]));

    HWND menu = program.OpenMenu();
    ASSERT_NE(nullptr, menu);
    // Middle clicks while the menu is open: the first pins the two, the
    // second collects the list again without them.
    PostTrayClick(program.main(), WM_MBUTTONUP);
    ASSERT_TRUE(WaitUntil([&] { return PinnedTo(desktop()) == byKeyword; }, 10000));
    PostTrayClick(program.main(), WM_MBUTTONUP);
    PumpMessagesFor(500);
    ASSERT_TRUE(TypeIntoMenu(menu, program.pid(), KeysForCandidate(chosenIndex)));

    std::set<HWND> expected = byKeyword;
    expected.insert(chosen);
    EXPECT_TRUE(WaitUntil([&] { return PinnedTo(desktop()) == expected; }, 10000));
    PumpMessagesFor(500);
    EXPECT_EQ(expected, PinnedTo(desktop())) << "only the window the menu showed";
    ASSERT_TRUE(program.ExitThroughMenu());
    for (HWND window : windows) {
        EXPECT_TRUE(IsGivenBack(window));
    }
}

TEST_F(MenuChoices, AReleaseChosenAfterThatWindowWasReleasedLeavesTheOthersPinned)
{
    HWND low = host.Create(L"先の窓");
    HWND high = host.Create(L"後の窓");
    ASSERT_NE(nullptr, low);
    ASSERT_NE(nullptr, high);
    if (reinterpret_cast<UINT_PTR>(high) < reinterpret_cast<UINT_PTR>(low)) {
        std::swap(low, high);
    }
    ASSERT_NO_FATAL_FAILURE(StartAndPin({low, high}));

    HWND menu = program.OpenMenu();
    ASSERT_NE(nullptr, menu);
    // The menu lists low first. While it is open, low is released by its
    // command from elsewhere; high moves to the first place of the table.
    PostCommand(program.main(), kCmdRegisteredBase);
    ASSERT_TRUE(WaitUntil([&] { return IsGivenBack(low); }, 10000));
    ASSERT_TRUE(TypeIntoMenu(menu, program.pid(), KeysForRelease(0)));

    PumpMessagesFor(1000);
    EXPECT_TRUE(Pinned(high)) << "the menu's first item showed the other window";
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsGivenBack(high));
}

TEST_F(MenuChoices, AWindowChosenTwiceIsPinnedOnceAndComesBackWithoutTheLayeredStyle)
{
    HWND window = host.Create(L"二度選ばれる窓");
    ASSERT_NE(nullptr, window);
    const WindowStyles before = StylesOf(window);
    ASSERT_TRUE(program.Start());
    const int index = CandidateIndexOf(window);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    // The same item twice: the list the menu left still names the window.
    PostCommand(program.main(), kCmdCandidateBase + index);
    PostCommand(program.main(), kCmdCandidateBase + index);
    ASSERT_TRUE(WaitPinned(window));
    EXPECT_TRUE(Responds(program.main()));

    // Releasing each of the items the table could now hold.
    PostCommand(program.main(), kCmdRegisteredBase + 1);
    PostCommand(program.main(), kCmdRegisteredBase);
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(window); }, 10000));
    PumpMessagesFor(500);
    EXPECT_TRUE(before == StylesOf(window));
    EXPECT_FALSE(IsLayered(window));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(before == StylesOf(window));
}

TEST_F(HungPrograms, AProgramThatStopsAnsweringFreezesNeitherTheCommandsNorTheExit)
{
    ForeignWindowHost liveHost;
    HWND hung = host.Create(L"応答しなくなる窓");
    HWND live = liveHost.Create(L"応答する窓");
    ASSERT_NO_FATAL_FAILURE(StartAndPin({hung, live}));
    WakeAtEnd wake(host);
    host.Behave(hung, "hang-now", 120000);
    PumpMessagesFor(300);

    // A double click on the icon: minimize all.
    PostTrayClick(program.main(), WM_LBUTTONDBLCLK);
    EXPECT_TRUE(Responds(program.main(), 10000));
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(live) != FALSE; }, 10000));
    PostCommand(program.main(), kCmdRestoreAll);
    EXPECT_TRUE(Responds(program.main(), 10000));
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(live) == FALSE; }, 10000));

    // The exit gives back what answers and does not wait for the rest.
    EXPECT_TRUE(program.ExitThroughMenu(30000));
    EXPECT_TRUE(IsGivenBack(live));
    EXPECT_TRUE(Pinned(hung)) << "kept, not given back half-way";
}

TEST_F(HungPrograms, AWindowThatHangsWhenMinimizedIsSkippedThenTriedAgain)
{
    ForeignWindowHost liveHost;
    HWND hanging = host.Create(L"最小化で止まる窓");
    HWND live = liveHost.Create(L"普通の窓");
    ASSERT_NO_FATAL_FAILURE(StartAndPin({hanging, live}));
    PumpMessagesFor(300);
    WakeAtEnd wake(host);
    host.Behave(hanging, "hang-when-minimized", 120000);

    PostTrayClick(program.main(), WM_LBUTTONDBLCLK);
    EXPECT_TRUE(Responds(program.main(), 10000)) << "minimizing does not wait for the window";
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(live) != FALSE; }, 10000));
    PostCommand(program.main(), kCmdRestoreAll);
    EXPECT_TRUE(Responds(program.main(), 10000)) << "restoring skips the window that does not answer";
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(live) == FALSE; }, 10000));

    // Answering again: the next commands reach it. (Under Wine the window
    // sometimes restores itself once it wakes; minimized again first.)
    host.Wake();
    PumpMessagesFor(1000);
    PostCommand(program.main(), kCmdMinimizeAll);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(hanging) != FALSE; }, 10000));
    PostCommand(program.main(), kCmdRestoreAll);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(hanging) == FALSE; }, 10000));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsGivenBack(hanging));
    EXPECT_TRUE(IsGivenBack(live));
}
