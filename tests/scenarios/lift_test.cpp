#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "app/command_ids.h"
#include "support/named_case.h"
#include "support/record_lines.h"
#include "support/scenario_test.h"
#include "support/window_tree.h"

// Ctrl+Alt+F over a pinned window of another program lifts it to the
// front for typing; it sinks back when the user turns away, when the key
// is pressed again, or when it is minimized. The key is pressed for real,
// with SendInput, and reaches Lowpane as the hotkey it registered.
namespace {

const char kLiftHotkeyOn[] = "[OPTION]\r\nLIFT_HOTKEY=1\r\n";

void SendKeys(const std::vector<std::pair<WORD, bool>>& keys)
{
    std::vector<INPUT> inputs;
    for (const auto& key : keys) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key.first;
        input.ki.dwFlags = key.second ? 0 : KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Ctrl+Alt+F with the mouse at `point`.
bool PressLiftKey(POINT point)
{
    if (!MoveCursorTo(point)) {
        return false;
    }
    SendKeys({{VK_CONTROL, true}, {VK_MENU, true}, {'F', true}, {'F', false}, {VK_MENU, false}, {VK_CONTROL, false}});
    return true;
}

std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// A click with the left button, as the user turns to another window.
void ClickAt(POINT point)
{
    MoveCursorTo(point);
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

POINT CentreOf(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool Layered(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

std::wstring EditText(HWND edit)
{
    wchar_t text[64] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(edit, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied);
    return text;
}

class Lift : public ScenarioTest {
protected:
    explicit Lift(const wchar_t* desktopClass = L"Progman") : ScenarioTest(desktopClass) {}

    void TearDown() override
    {
        host.Wake();
        if (program.main() && IsWindow(program.main())) {
            EXPECT_TRUE(program.ExitThroughMenu());
        }
    }

    void Start(const std::string& settings = kLiftHotkeyOn)
    {
        ASSERT_TRUE(WriteFileBytes(program.settingsFile(), settings));
        ASSERT_TRUE(program.Start());
    }

    // A window of the other program with an edit control filling most of
    // it, as a note or a chat window has; its styles before it is pinned
    // are kept in `before`.
    HWND MakeNote(const std::wstring& title, int x, int y, HWND* edit = nullptr)
    {
        HWND window = host.Create(title, L"LowpaneForeignWindow", kForeignDefaultStyle, 0, x, y, 320, 220);
        if (!window) {
            return nullptr;
        }
        HWND control = host.CreateChild(window, L"", 10, 10, 260, 120, L"Edit");
        if (edit) {
            *edit = control;
        }
        return window;
    }

    // Pinned, with its attach over and the desktop's stand-in under the mouse no more.
    void PinAndSettle(HWND window)
    {
        ASSERT_TRUE(Pin(window));
        ASSERT_TRUE(WaitUntil([&] { return IsAttachOver(window); }));
        // The attach ends with an asynchronous minimize and restore, done by
        // the window's own thread after the attach is over: a message sent
        // after them is handled after them.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
        ASSERT_TRUE(WaitUntil([&] { return !IsIconic(window) && IsWindowVisible(window); }));
        host.Sync();
        ASSERT_TRUE(WaitUntil([&] {
            HWND under = WindowFromPoint(CentreOf(window));
            return under == window || IsChild(window, under);
        }));
    }

    bool IsLifted(HWND window) const { return IsTopLevel(window) && !Layered(window); }
    // Visible too: Wine's SetParent hides the window between its steps.
    // The move back to its rectangle comes after the parent change, so a
    // rectangle read right after is waited for.
    bool IsSunk(HWND window) const { return Pinned(window) && Layered(window) && IsWindowVisible(window); }

    bool WaitLifted(HWND window) { return WaitUntil([&] { return IsLifted(window) && GetForegroundWindow() == window; }); }
    bool WaitSunk(HWND window) { return WaitUntil([&] { return IsSunk(window); }); }

    // The program started and a note of the other program pinned and lifted;
    // its styles and rectangle from before it was pinned.
    void StartWithLiftedNote(HWND* window, WindowStyles* before, RECT* rect)
    {
        Start();
        *window = MakeNote(L"Notes", 300, 200);
        ASSERT_NE(nullptr, *window);
        *before = StylesOf(*window);
        *rect = ScreenRectOf(*window);
        ASSERT_NO_FATAL_FAILURE(PinAndSettle(*window));
        ASSERT_TRUE(LiftWithKey(*window));
    }

    // The lift as a step of a case about what comes after it. On a loaded
    // two-core machine a lift under Wine was now and then not seen within
    // 10 s; a window still sunk after 5 s gets the key once more. The cases
    // of the lift itself press it once.
    bool LiftWithKey(HWND window)
    {
        for (int press = 0; press < 2; ++press) {
            if (!PressLiftKey(CentreOf(window))) {
                return false;
            }
            if (WaitUntil([&] { return IsLifted(window) && GetForegroundWindow() == window; }, 5000)) {
                return true;
            }
            if (!IsSunk(window)) {
                break;
            }
        }
        ADD_FAILURE() << "not lifted: top-level " << IsTopLevel(window) << ", layered " << Layered(window)
                      << ", sunk " << IsSunk(window) << ", in front " << (GetForegroundWindow() == window);
        return false;
    }

    // The window's place in its line of the record (0 under the host, 2 lifted).
    int RecordedPlace(HWND window) const
    {
        const std::vector<std::string> lines = RecordLines(ReadFileBytes(program.pinnedRecordFile()));
        const int line = LineNaming(lines, window);
        if (line < 0) {
            return -1;
        }
        return static_cast<int>(strtoul(RecordFields(lines[line])[kLineFlags].c_str(), nullptr, 10) >> 16);
    }

    // The record's lines that name windows (its first line tells when it was written).
    std::vector<std::string> WindowLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : RecordLines(ReadFileBytes(program.pinnedRecordFile()))) {
            if (line.compare(0, 2, "W ") == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

};

}  // namespace

TEST_F(Lift, KeyOverAPinnedWindowLiftsItAsItWasBeforeItWasPinnedAndTypingReachesIt)
{
    Start();
    HWND edit = nullptr;
    HWND window = MakeNote(L"Notes", 300, 200, &edit);
    ASSERT_NE(nullptr, edit);
    const WindowStyles before = StylesOf(window);
    const RECT rect = ScreenRectOf(window);
    ASSERT_NO_FATAL_FAILURE(PinAndSettle(window));
    const WindowStyles whilePinned = StylesOf(window);
    ASSERT_TRUE(SameRect(rect, ScreenRectOf(window)));

    // Over the edit control inside it: the pinned window that holds it comes up.
    ASSERT_TRUE(PressLiftKey(CentreOf(edit)));
    ASSERT_TRUE(WaitLifted(window));
    EXPECT_TRUE(SameRect(rect, ScreenRectOf(window)));
    EXPECT_TRUE(before == StylesOf(window)) << std::hex << StylesOf(window).style << " " << StylesOf(window).exStyle;
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    ASSERT_TRUE(WaitUntil([&] {
        return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) && thread.hwndFocus == edit;
    }));
    EXPECT_EQ(window, thread.hwndActive);
    // Still Lowpane's: in its record, marked as lifted.
    EXPECT_TRUE(WaitUntil([&] { return RecordedPlace(window) == 2; }));

    SendKeys({{'L', true}, {'L', false}, {'O', true}, {'O', false}, {'W', true}, {'W', false}});
    EXPECT_TRUE(WaitUntil([&] { return EditText(edit) == L"low"; })) << Utf8(EditText(edit));

    // Turning to another window sinks it where it was, as it was while pinned.
    HWND other = host.Create(L"Elsewhere", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 800, 600, 200, 150);
    ASSERT_NE(nullptr, other);
    ClickAt(CentreOf(other));
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == other; }));
    ASSERT_TRUE(WaitSunk(window));
    EXPECT_TRUE(WaitUntil([&] { return SameRect(rect, ScreenRectOf(window)); }));
    // Wine's SetParent hides and shows the window again between its steps.
    EXPECT_TRUE(WaitUntil([&] { return whilePinned == StylesOf(window); }))
        << std::hex << whilePinned.style << " " << whilePinned.exStyle << " now " << StylesOf(window).style << " "
        << StylesOf(window).exStyle;
    EXPECT_TRUE(WaitUntil([&] { return RecordedPlace(window) == 0; }));
    EXPECT_EQ(L"low", EditText(edit));
    EXPECT_TRUE(Responds(program.main()));
}

TEST_F(Lift, KeyAgainSinksItAndOverAnotherPinnedWindowLiftsThatOneInstead)
{
    Start();
    HWND first = MakeNote(L"First", 100, 100);
    HWND second = MakeNote(L"Second", 600, 100);
    HWND loose = MakeNote(L"Not pinned", 350, 500);
    ASSERT_NE(nullptr, loose);
    ASSERT_NO_FATAL_FAILURE(PinAndSettle(first));
    ASSERT_NO_FATAL_FAILURE(PinAndSettle(second));
    const RECT firstRect = ScreenRectOf(first);
    const RECT secondRect = ScreenRectOf(second);
    const WindowStyles firstPinned = StylesOf(first);

    ASSERT_TRUE(PressLiftKey(CentreOf(first)));
    ASSERT_TRUE(WaitLifted(first));
    // One at a time: the second one lifted sinks the first.
    ASSERT_TRUE(PressLiftKey(CentreOf(second)));
    ASSERT_TRUE(WaitLifted(second));
    EXPECT_TRUE(IsSunk(first));
    // Pressed again anywhere else, the lifted one sinks.
    ASSERT_TRUE(PressLiftKey(POINT{50, 1000}));
    ASSERT_TRUE(WaitSunk(second));
    EXPECT_TRUE(WaitUntil([&] { return SameRect(firstRect, ScreenRectOf(first)); }));
    EXPECT_TRUE(WaitUntil([&] { return SameRect(secondRect, ScreenRectOf(second)); }))
        << RectText(secondRect) << " now " << RectText(ScreenRectOf(second));

    // Over a window that is not pinned, nothing happens to it or to the others.
    const WindowStyles looseBefore = StylesOf(loose);
    ASSERT_TRUE(PressLiftKey(CentreOf(loose)));
    PumpMessagesFor(600);
    EXPECT_TRUE(IsTopLevel(loose));
    EXPECT_TRUE(looseBefore == StylesOf(loose));
    EXPECT_TRUE(IsSunk(first));
    EXPECT_TRUE(IsSunk(second));

    // Cycles leave the window, its place and its record line as they were.
    const std::vector<std::string> record = WindowLines();
    for (int cycle = 0; cycle < 5; ++cycle) {
        ASSERT_TRUE(WaitUntil([&] {
            HWND under = WindowFromPoint(CentreOf(first));
            return under == first || IsChild(first, under);
        }));
        ASSERT_TRUE(PressLiftKey(CentreOf(first)));
        ASSERT_TRUE(WaitLifted(first)) << cycle;
        ASSERT_TRUE(PressLiftKey(CentreOf(first)));
        ASSERT_TRUE(WaitSunk(first)) << cycle;
    }
    EXPECT_TRUE(WaitUntil([&] { return SameRect(firstRect, ScreenRectOf(first)); }));
    // The last sink may still be between its steps (Wine's SetParent hides
    // the window and shows it again): its end is waited for.
    EXPECT_TRUE(WaitUntil([&] { return firstPinned == StylesOf(first); }))
        << std::hex << firstPinned.style << " " << firstPinned.exStyle << " now " << StylesOf(first).style << " "
        << StylesOf(first).exStyle;
    EXPECT_TRUE(WaitUntil([&] { return WindowLines() == record; }));
}

TEST_F(Lift, MinimizedItSinksMinimized)
{
    Start();
    HWND window = MakeNote(L"Notes", 300, 200);
    ASSERT_NO_FATAL_FAILURE(PinAndSettle(window));
    ASSERT_TRUE(LiftWithKey(window));
    host.Show(window, SW_MINIMIZE);
    ASSERT_TRUE(WaitSunk(window));
    EXPECT_TRUE(IsIconic(window));
    EXPECT_TRUE(WaitUntil([&] { return RecordedPlace(window) == 0; }));
}

// How a lifted window is given back: the exit, 登録解除, or the give-back
// of an unhandled exception in Lowpane.
enum class GiveBackWay { Exit, Release, Crash };
struct GiveBackCase {
    GiveBackWay way;
};

class LiftedWindowGivenBack : public Lift, public testing::WithParamInterface<NamedCase<GiveBackCase>> {};

TEST_P(LiftedWindowGivenBack, ItIsAsItWasBeforeItWasPinned)
{
    WindowStyles before = {};
    RECT rect = {};
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithLiftedNote(&window, &before, &rect));
    switch (GetParam().way) {
    case GiveBackWay::Exit:
        ASSERT_TRUE(program.ExitThroughMenu());
        EXPECT_FALSE(FileExists(program.pinnedRecordFile()));
        break;
    case GiveBackWay::Release:
        // "登録解除(&T)": the lifted window is still listed there.
        ASSERT_TRUE(program.Choose(KeysForRelease(0)));
        ASSERT_TRUE(WaitUntil([&] { return !FileExists(program.pinnedRecordFile()); }));
        PumpMessagesFor(500);
        break;
    case GiveBackWay::Crash: {
        ASSERT_TRUE(program.Crash());
        EXPECT_EQ(static_cast<int>(EXCEPTION_ACCESS_VIOLATION), program.WaitForEnd(20000));
        break;
    }
    }
    EXPECT_TRUE(IsTopLevel(window));
    EXPECT_TRUE(before == StylesOf(window));
    EXPECT_TRUE(SameRect(rect, ScreenRectOf(window)));
}

const NamedCase<GiveBackCase> kGiveBackCases[] = {
    {"Exit", {GiveBackWay::Exit}},
    {"Release", {GiveBackWay::Release}},
    {"Crash", {GiveBackWay::Crash}},
};

INSTANTIATE_TEST_SUITE_P(Ways, LiftedWindowGivenBack, testing::ValuesIn(kGiveBackCases), CaseName());

// A kill between the record's rewrite and the lift's first step leaves the
// window under the host with a line that says it was lifted.
TEST_F(Lift, ALineThatSaysLiftedOfAWindowStillUnderTheHostIsTakenBackAsPinned)
{
    Start();
    HWND window = MakeNote(L"Notes", 300, 200);
    const WindowStyles before = StylesOf(window);
    ASSERT_NO_FATAL_FAILURE(PinAndSettle(window));
    ASSERT_NO_FATAL_FAILURE(KillLeavingPinned({window}));
    std::vector<std::string> lines = RecordLines(ReadFileBytes(program.pinnedRecordFile()));
    const int line = LineNaming(lines, window);
    ASSERT_GE(line, 0);
    const unsigned long flags = strtoul(RecordFields(lines[line])[kLineFlags].c_str(), nullptr, 10);
    lines[line] = RewrittenLine(lines[line], {{kLineFlags, std::to_string(flags | (2ul << 16))}});
    ASSERT_TRUE(WriteFileBytes(program.pinnedRecordFile(), JoinedRecordLines(lines)));

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    EXPECT_TRUE(IsSunk(window));
    EXPECT_EQ(0, RecordedPlace(window));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsTopLevel(window));
    EXPECT_TRUE(before == StylesOf(window));
}

TEST_F(Lift, KillWhileLiftedThenAStartGivesItBackAndDoesNotPinItAgain)
{
    WindowStyles before = {};
    RECT rect = {};
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithLiftedNote(&window, &before, &rect));
    ASSERT_TRUE(WaitUntil([&] { return RecordedPlace(window) == 2; }));
    ASSERT_TRUE(program.Kill());
    ASSERT_TRUE(IsLifted(window));

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    EXPECT_TRUE(IsTopLevel(window));
    EXPECT_TRUE(before == StylesOf(window));
    EXPECT_TRUE(SameRect(rect, ScreenRectOf(window)));
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(program.pinnedRecordFile()); }));
    // Not Lowpane's any more: the key over it does nothing.
    ASSERT_TRUE(PressLiftKey(CentreOf(window)));
    PumpMessagesFor(600);
    EXPECT_TRUE(IsTopLevel(window));
    EXPECT_TRUE(before == StylesOf(window));
}

// How the lifted window's program stops answering: at once, or inside the
// sink's own call (the change that makes it layered again).
struct HangCase {
    const char* behaviour;
};

class LiftedWindowHangs : public Lift, public testing::WithParamInterface<NamedCase<HangCase>> {};

// The user turns away with the key: under Wine, activating another window
// waits for the thread of the window in front, so a click elsewhere would
// hold the test itself up while that thread hangs.
TEST_P(LiftedWindowHangs, ItSinksOnceItsProgramAnswersAndLowpaneIsNeverHeldUp)
{
    Start();
    HWND window = MakeNote(L"Notes", 300, 200);
    ASSERT_NO_FATAL_FAILURE(PinAndSettle(window));
    const RECT rect = ScreenRectOf(window);
    ASSERT_TRUE(LiftWithKey(window));
    host.Behave(window, GetParam().behaviour, 60000);
    ASSERT_TRUE(PressLiftKey(POINT{50, 1000}));
    PumpMessagesFor(1500);
    EXPECT_TRUE(Responds(program.main(), 1000));
    EXPECT_FALSE(IsSunk(window));
    EXPECT_EQ(2, RecordedPlace(window));
    host.Wake();
    ASSERT_TRUE(WaitSunk(window));
    EXPECT_TRUE(WaitUntil([&] { return SameRect(rect, ScreenRectOf(window)); }));
    EXPECT_TRUE(WaitUntil([&] { return RecordedPlace(window) == 0; }));
}

const NamedCase<HangCase> kHangCases[] = {
    {"AtOnce", {"hang-now"}},
    {"DuringTheSink", {"hang-on-layered"}},
};

INSTANTIATE_TEST_SUITE_P(Hangs, LiftedWindowHangs, testing::ValuesIn(kHangCases), CaseName());

namespace {

// Whether another pinned window stands beside the lifted one, which goes to
// the top level when Lowpane finds the shell silent and so shows it.
struct SilentShellCase {
    bool anotherPinned;
};

// The desktop in a process of its own, as Explorer's is, so that it can
// stop answering while the test goes on.
class LiftBesideAShellProcess : public Lift, public testing::WithParamInterface<NamedCase<SilentShellCase>> {
protected:
    LiftBesideAShellProcess() : Lift(kNoDesktop) {}

    void SetUp() override
    {
        Lift::SetUp();
        ASSERT_NE(nullptr, UseDesktopOfAnotherProcess(L"Progman"));
    }
};

}  // namespace

// Were the silent shell's process to end, whatever is under its desktop
// would go with it: a lifted window waits on top instead of sinking there.
TEST_P(LiftBesideAShellProcess, TurnedAwayFromWhileTheShellIsSilentItStaysUpAndSinksOnceTheShellAnswers)
{
    Start();
    HWND window = MakeNote(L"Notes", 300, 200);
    HWND other = GetParam().anotherPinned ? MakeNote(L"Other", 700, 200) : nullptr;
    ASSERT_NO_FATAL_FAILURE(PinAndSettle(window));
    if (other) {
        ASSERT_NO_FATAL_FAILURE(PinAndSettle(other));
    }
    ASSERT_TRUE(LiftWithKey(window));
    const RECT rect = ScreenRectOf(window);
    const int parentChanges = host.ParentChanges(window);

    shell().Behave(desktop(), "hang-now", 7000);
    if (other) {
        ASSERT_TRUE(WaitUntil([&] { return IsTopLevel(other); }, 3000));
    } else {
        // As long as the other windows take to be lifted at most.
        PumpMessagesFor(3000);
    }
    ASSERT_TRUE(PressLiftKey(POINT{50, 1000}));
    PumpMessagesFor(1500);
    EXPECT_EQ(parentChanges, host.ParentChanges(window)) << "never under the silent shell's desktop";
    EXPECT_TRUE(IsLifted(window));
    EXPECT_EQ(2, RecordedPlace(window));
    EXPECT_TRUE(Responds(program.main()));

    shell().Wake();
    ASSERT_TRUE(WaitUntil([&] { return IsSunk(window) && (!other || Pinned(other)); }, 10000));
    EXPECT_TRUE(SameRect(rect, ScreenRectOf(window)));
    EXPECT_TRUE(WaitUntil([&] { return RecordedPlace(window) == 0; }));
}

const NamedCase<SilentShellCase> kSilentShellCases[] = {
    {"BesideAnotherPinnedWindow", {true}},
    {"Alone", {false}},
};

INSTANTIATE_TEST_SUITE_P(Pinned, LiftBesideAShellProcess, testing::ValuesIn(kSilentShellCases), CaseName());

TEST_F(Lift, AKeywordPassLeavesALiftedWindowAsItIs)
{
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, L"_keyword.txt"), "Notes\r\n"));
    Start();
    HWND window = MakeNote(L"Notes", 300, 200);
    ASSERT_NO_FATAL_FAILURE(PinAndSettle(window));
    ASSERT_TRUE(LiftWithKey(window));
    PostCommand(program.main(), kCmdApplyKeywords);
    ASSERT_TRUE(Responds(program.main()));
    PumpMessagesFor(500);
    EXPECT_TRUE(IsLifted(window));
    EXPECT_EQ(1u, WindowLines().size());
    EXPECT_EQ(2, RecordedPlace(window));
}

// Ctrl+Alt+F held by the test itself, standing for another program.
TEST_F(Lift, SwitchingOnWhileAnotherProgramHoldsTheKeySaysSoAndTheSettingStaysOff)
{
    ASSERT_TRUE(RegisterHotKey(nullptr, 9, MOD_CONTROL | MOD_ALT, 'F'));
    Start("");
    PostCommand(program.main(), kCmdToggleLiftHotkey);
    std::vector<HWND> boxes;
    const bool shown = WaitUntil([&] { return !(boxes = VisibleDialogsOf(program.pid())).empty(); }, 10000);
    UnregisterHotKey(nullptr, 9);
    ASSERT_TRUE(shown);
    HWND box = boxes[0];
    EXPECT_EQ(L"Ctrl+Alt+F は他のプログラムが使用しているため登録できませんでした", MessageBoxText(box));
    EXPECT_EQ(L"Lowpane", WindowText(box));
    PressDialogButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return VisibleDialogsOf(program.pid()).empty(); }, 10000));
    EXPECT_EQ(0, program.IniInt(L"OPTION", L"LIFT_HOTKEY", 0));

    // Not held: the key over a pinned window does nothing.
    HWND window = MakeNote(L"Notes", 300, 200);
    ASSERT_NO_FATAL_FAILURE(PinAndSettle(window));
    ASSERT_TRUE(PressLiftKey(CentreOf(window)));
    PumpMessagesFor(600);
    EXPECT_TRUE(IsSunk(window));
}
