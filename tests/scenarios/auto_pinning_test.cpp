#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_ids.h"
#include "support/named_case.h"
#include "support/scenario_test.h"

// Keywords that act by themselves: windows of another program that appear
// or are renamed while the option is on, windows the user released, the
// windows that are never pinned, and the pin hotkey.
namespace {

constexpr const wchar_t* kPlain = L"_keyword.txt";
constexpr const wchar_t* kWildcard = L"_keyword_wc.txt";
constexpr int kPinHotkeyId = 1;

const char kAutoApplyOn[] = "[OPTION]\r\nAUTO_APPLY=1\r\n";
const char kPinHotkeyOn[] = "[OPTION]\r\nPIN_HOTKEY=1\r\n";
const char kBothOn[] = "[OPTION]\r\nAUTO_APPLY=1\r\nPIN_HOTKEY=1\r\n";

// The message the system posts when Ctrl+Alt+D is pressed.
void PostPinHotkey(HWND mainWindow)
{
    PostMessageW(mainWindow, WM_HOTKEY, kPinHotkeyId, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'D'));
}

// The middle of a window, where the mouse is put before the hotkey.
POINT CentreOf(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Pinning minimizes and restores a window: it is under the mouse again
// only once that is over.
bool WaitUntilUnder(HWND window, POINT point)
{
    return WaitUntil(
        [&] {
            HWND under = WindowFromPoint(point);
            return under == window || IsChild(window, under);
        },
        10000);
}

class AutoPinning : public ScenarioTest {
protected:
    void TearDown() override
    {
        if (program.main() && IsWindow(program.main())) {
            EXPECT_TRUE(program.ExitThroughMenu());
        }
    }

    // Starts the program with these settings and "Notes" as its plain keyword.
    void Start(const std::string& settings)
    {
        if (!settings.empty()) {
            ASSERT_TRUE(WriteFileBytes(program.settingsFile(), settings));
        }
        ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), "Notes\r\n"));
        ASSERT_TRUE(program.Start());
    }

    // Pinning ends by having the window's own process minimize and restore
    // it, after the window is pinned: until that is done it may be away from
    // under the mouse. The program sets its layered attributes right before.
    void WaitUntilAttached(HWND window)
    {
        ASSERT_TRUE(WaitUntil([&] { return IsAttachOver(window); }));
        ASSERT_TRUE(Responds(program.main()));
        host.Sync();
    }

    // A scan pins windows in one pass over all of them: once a new matching
    // window is pinned, every window that was there before it has been
    // looked at too.
    void WaitForAScan()
    {
        HWND sentinel = host.Create(L"Notes sentinel " + std::to_wstring(++sentinels), L"LowpaneForeignWindow",
                                    kForeignDefaultStyle, 0, 900, 700, 100, 80);
        ASSERT_NE(nullptr, sentinel);
        // Only a wait for the scan, not a bound on it: a machine busy with
        // other builds may take long.
        ASSERT_TRUE(WaitPinned(sentinel, 30000));
    }

    int sentinels = 0;
};

}  // namespace

TEST_F(AutoPinning, NewWindowWithAMatchingTitleIsPinnedAndOthersAreNot)
{
    // Already there at the start: switching on affects windows from then on.
    HWND before = host.Create(L"Notes - already open");
    ASSERT_NE(nullptr, before);
    Start(kAutoApplyOn);
    HWND other = host.Create(L"Browser");
    HWND notes = host.Create(L"Notes - today");
    ASSERT_NE(nullptr, notes);
    EXPECT_TRUE(WaitPinned(notes));
    WaitForAScan();
    EXPECT_TRUE(IsReleased(other));
    EXPECT_TRUE(IsReleased(before));
    EXPECT_TRUE(Responds(program.main()));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(notes));
}

TEST_F(AutoPinning, NothingIsPinnedByItselfWhileTheOptionIsOff)
{
    Start("");
    HWND notes = host.Create(L"Notes - today");
    ASSERT_NE(nullptr, notes);
    // Well past the moment the option would have pinned it.
    PumpMessagesFor(3000);
    EXPECT_TRUE(IsReleased(notes));
    EXPECT_EQ(-100, program.IniInt(L"OPTION", L"AUTO_APPLY")) << "nothing was written";
    // The keyword does hit it when asked.
    PostTrayClick(program.main(), WM_MBUTTONUP);
    EXPECT_TRUE(WaitPinned(notes));
}

TEST_F(AutoPinning, SwitchingOnFromTheMenuPinsNothingThatIsThereButWhatComesAfter)
{
    Start("");
    HWND before = host.Create(L"Notes - before the switch");
    // "設定(&O)" → "新しいウィンドウにもキーワードを自動適用する", the third item.
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 2)));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"AUTO_APPLY") == 1; }, 5000));
    WaitForAScan();
    EXPECT_TRUE(IsReleased(before));

    // Off again: a new window stays where it is.
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 2)));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"AUTO_APPLY") == 0; }, 5000));
    HWND after = host.Create(L"Notes - after the switch");
    PumpMessagesFor(3000);
    EXPECT_TRUE(IsReleased(after));
}

TEST_F(AutoPinning, NothingIsPinnedWhileTheTrayMenuIsOpen)
{
    // The menu numbers its release items by place in the table: a window
    // pinned meanwhile would make an item release another window.
    Start(kAutoApplyOn);
    HWND menu = program.OpenMenu();
    ASSERT_NE(nullptr, menu);
    HWND notes = host.Create(L"Notes - while the menu is open");
    ASSERT_NE(nullptr, notes);
    PumpMessagesFor(2500);
    EXPECT_TRUE(IsReleased(notes));
    PostKey(menu, VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return VisibleMenuOf(program.pid()) == nullptr; }, 20000));
    EXPECT_TRUE(WaitPinned(notes));
}

TEST_F(AutoPinning, WindowRenamedToAMatchingTitleIsPinned)
{
    Start(kAutoApplyOn);
    HWND window = host.Create(L"Untitled");
    ASSERT_NE(nullptr, window);
    WaitForAScan();
    ASSERT_TRUE(IsReleased(window));
    host.SetTitle(window, L"Notes - renamed");
    EXPECT_TRUE(WaitPinned(window));
}

TEST_F(AutoPinning, UnchangedWindowIsNotMatchedAgainButAnEditCountsForTheNextWindow)
{
    Start(kAutoApplyOn);
    HWND window = host.Create(L"Report draft");
    ASSERT_NE(nullptr, window);
    WaitForAScan();
    // Saved while it runs: used for the next window tested, not for one
    // that was tested already and has not changed.
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), "Notes\r\nReport\r\n"));
    HWND report = host.Create(L"Report final");
    EXPECT_TRUE(WaitPinned(report));
    WaitForAScan();
    EXPECT_TRUE(IsReleased(window));
    host.SetTitle(window, L"Report draft 2");
    EXPECT_TRUE(WaitPinned(window));
}

TEST_F(AutoPinning, AnotherSetChosenIsUsedForTheNextWindow)
{
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(4, kWildcard), "Journal *\r\n"));
    Start(kAutoApplyOn);
    PostCommand(program.main(), kCmdKeywordSetBase + 4);
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"KEYWORD_SET", L"CURRENT") == 4; }, 5000));
    HWND journal = host.Create(L"Journal 2026");
    HWND notes = host.Create(L"Notes - set 0 only");
    EXPECT_TRUE(WaitPinned(journal));
    // Set 0 has "Notes", set 4 does not; a pass of set 4 has seen both.
    HWND second = host.Create(L"Journal 2027");
    EXPECT_TRUE(WaitPinned(second));
    EXPECT_TRUE(IsReleased(notes));
}

struct ReleaseCase {
    int way;  // 0: the window's release item, 1: release all, 2: the hotkey over it
};

class ReleasedByTheUser : public AutoPinning, public testing::WithParamInterface<NamedCase<ReleaseCase>> {};

TEST_P(ReleasedByTheUser, IsNotPinnedAgainWhenRenamedButTheApplyCommandStillPinsIt)
{
    Start(kBothOn);
    HWND window = host.Create(L"Notes - mine", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 400, 300, 300, 200);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitPinned(window));
    WaitUntilAttached(window);
    switch (GetParam().way) {
    case 0:
        ASSERT_TRUE(program.Choose(KeysForRelease(0)));
        break;
    case 1:
        PostCommand(program.main(), kCmdUnregisterAll);
        break;
    default: {
        const POINT centre = CentreOf(window);
        ASSERT_TRUE(WaitUntilUnder(window, centre));
        ASSERT_TRUE(MoveCursorTo(centre));
        PostPinHotkey(program.main());
        break;
    }
    }
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(window); }, 10000));
    // Top-level is the give-back's first step: it is out of the program's
    // books (and so free to be pinned again) once its record line is gone.
    ASSERT_TRUE(WaitUntil([&] { return !RecordNames(program, window); }, 20000));

    host.SetTitle(window, L"Notes - mine, renamed");
    WaitForAScan();
    EXPECT_TRUE(IsReleased(window));

    // The user's explicit choice pins it all the same.
    PostTrayClick(program.main(), WM_MBUTTONUP);
    EXPECT_TRUE(WaitPinned(window, 30000));
}

const NamedCase<ReleaseCase> kReleaseCases[] = {
    {"ReleaseItem", {0}},
    {"ReleaseAll", {1}},
    {"Hotkey", {2}},
};

INSTANTIATE_TEST_SUITE_P(Ways, ReleasedByTheUser, testing::ValuesIn(kReleaseCases), CaseName());

TEST_F(AutoPinning, AWindowReleasedThroughTheMenuAfterScansHaveForgottenItStaysReleased)
{
    Start(kAutoApplyOn);
    HWND window = host.Create(L"Notes - released by hand");
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitPinned(window));
    // Pinned, it is no top-level window any more: scans forget it, so once
    // it is released it would look new to the next one.
    PumpMessagesFor(3000);
    ASSERT_TRUE(program.Choose(KeysForRelease(0)));
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(window); }, 10000));
    PumpMessagesFor(2500);
    EXPECT_TRUE(IsReleased(window)) << "the release is the user's: no scan pins it again";
}

TEST_F(AutoPinning, StarPinsNeitherTheTaskbarNorTheProgramsOwnDialog)
{
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kWildcard), "*\r\n"));
    ASSERT_TRUE(program.Start());
    // After the start: the notification area would look for its icons in
    // the stand-in and find it refusing them.
    HWND taskbar = host.Create(L"", L"Shell_TrayWnd", WS_POPUP | WS_VISIBLE, 0, 0, 984, 1024, 40);
    HWND worker = host.Create(L"", L"WorkerW", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HWND ordinary = host.Create(L"Ordinary window");
    ASSERT_NE(nullptr, taskbar);
    ASSERT_NE(nullptr, worker);
    // "ヘルプ(&H)" → "バージョン情報(&A)": the about dialog stays open.
    PostCommand(program.main(), kCmdAbout);
    std::vector<HWND> dialogs;
    ASSERT_TRUE(WaitUntil([&] { return !(dialogs = VisibleDialogsOf(program.pid())).empty(); }, 10000));
    HWND about = dialogs[0];

    PostTrayClick(program.main(), WM_MBUTTONUP);
    EXPECT_TRUE(WaitPinned(ordinary));
    PumpMessagesFor(500);
    EXPECT_TRUE(IsReleased(taskbar));
    EXPECT_TRUE(IsReleased(worker));
    EXPECT_TRUE(IsReleased(about));
    EXPECT_EQ(GetDesktopWindow(), RealParent(desktop())) << "the desktop host stays where it is";

    // The same holds for windows that appear while the option is on.
    PostCommand(program.main(), kCmdToggleAutoApply);
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"AUTO_APPLY") == 1; }, 5000));
    HWND secondTaskbar = host.Create(L"", L"Shell_SecondaryTrayWnd", WS_POPUP | WS_VISIBLE, 0, 0, 984, 1024, 40);
    HWND newcomer = host.Create(L"Newcomer");
    EXPECT_TRUE(WaitPinned(newcomer));
    PumpMessagesFor(1500);
    EXPECT_TRUE(IsReleased(secondTaskbar));
    EXPECT_TRUE(IsReleased(about));
    EXPECT_TRUE(Responds(program.main()));
    PressDialogButton(about, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return VisibleDialogsOf(program.pid()).empty(); }, 10000));
}

TEST_F(AutoPinning, HotkeyPinsTheWindowUnderTheMouseAndReleasesAPinnedOne)
{
    Start(kPinHotkeyOn);
    HWND window = host.Create(L"Under the mouse", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 400, 300, 300, 200);
    HWND other = host.Create(L"Elsewhere", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 800, 100, 200, 150);
    ASSERT_NE(nullptr, window);
    const POINT centre = CentreOf(window);
    ASSERT_TRUE(MoveCursorTo(centre));
    PostPinHotkey(program.main());
    ASSERT_TRUE(WaitPinned(window));
    EXPECT_TRUE(IsReleased(other));

    // Pinned, it lies on the desktop host at the same place: the same key releases it.
    WaitUntilAttached(window);
    ASSERT_TRUE(WaitUntilUnder(window, centre));
    PostPinHotkey(program.main());
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(window); }, 10000));

    // Over the desktop host alone, nothing happens.
    const POINT bare = {50, 1000};
    ASSERT_EQ(desktop(), GetAncestor(WindowFromPoint(bare), GA_ROOT));
    ASSERT_TRUE(MoveCursorTo(bare));
    PostPinHotkey(program.main());
    PumpMessagesFor(800);
    EXPECT_EQ(GetDesktopWindow(), RealParent(desktop()));
    EXPECT_TRUE(IsReleased(window));
    EXPECT_TRUE(IsReleased(other));
    EXPECT_TRUE(Responds(program.main()));
}

TEST_F(AutoPinning, HotkeyOverAControlActsOnTheWindowThatHoldsIt)
{
    Start(kPinHotkeyOn);
    HWND window = host.Create(L"With a control", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 400, 300, 300, 200);
    ASSERT_NE(nullptr, window);
    HWND control = host.CreateChild(window, L"control", 20, 20, 120, 80);
    ASSERT_NE(nullptr, control);
    const POINT centre = CentreOf(control);
    ASSERT_EQ(control, WindowFromPoint(centre));
    ASSERT_TRUE(MoveCursorTo(centre));
    PostPinHotkey(program.main());
    ASSERT_TRUE(WaitPinned(window));
    EXPECT_EQ(window, RealParent(control));

    // The control now lies inside a pinned window (once pinning has
    // minimized and restored it): the key releases that window.
    WaitUntilAttached(window);
    ASSERT_TRUE(WaitUntilUnder(control, centre));
    PostPinHotkey(program.main());
    EXPECT_TRUE(WaitUntil([&] { return IsReleased(window); }, 10000));
    EXPECT_EQ(window, RealParent(control));
}

TEST_F(AutoPinning, HotkeyDoesNothingWhileItsOptionIsOff)
{
    Start("");
    HWND window = host.Create(L"Under the mouse", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 400, 300, 300, 200);
    ASSERT_NE(nullptr, window);
    const POINT centre = CentreOf(window);
    ASSERT_TRUE(MoveCursorTo(centre));
    PostPinHotkey(program.main());
    PumpMessagesFor(800);
    EXPECT_TRUE(IsReleased(window));

    // Switched on from the menu: the key works.
    PostCommand(program.main(), kCmdTogglePinHotkey);
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"PIN_HOTKEY") == 1; }, 5000));
    PostPinHotkey(program.main());
    EXPECT_TRUE(WaitPinned(window));
}

// Ctrl+Alt+D held by the test itself, standing for another program.
class HotkeyTakenByAnotherProgram : public AutoPinning {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AutoPinning::SetUp());
        taken = RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, 'D') != FALSE;
    }
    void TearDown() override
    {
        Free();
        AutoPinning::TearDown();
    }
    void Free()
    {
        if (taken) {
            UnregisterHotKey(nullptr, 7);
        }
        taken = false;
    }
    bool taken = false;
};

TEST_F(HotkeyTakenByAnotherProgram, SwitchingOnSaysSoAndTheSettingStaysOff)
{
    ASSERT_TRUE(taken);
    Start("");
    PostCommand(program.main(), kCmdTogglePinHotkey);
    std::vector<HWND> boxes;
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = VisibleDialogsOf(program.pid())).empty(); }, 10000));
    HWND box = boxes[0];
    EXPECT_EQ(L"Ctrl+Alt+D は他のプログラムが使用しているため登録できませんでした", MessageBoxText(box));
    EXPECT_EQ(L"Lowpane", WindowText(box));
    EXPECT_EQ(std::vector<std::wstring>{L"OK"}, ButtonTexts(box));
    PressDialogButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return VisibleDialogsOf(program.pid()).empty(); }, 10000));
    EXPECT_EQ(0, program.IniInt(L"OPTION", L"PIN_HOTKEY", 0));

    // Not held, so the key's message does nothing.
    HWND window = host.Create(L"Under the mouse", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 400, 300, 300, 200);
    const POINT centre = CentreOf(window);
    ASSERT_TRUE(MoveCursorTo(centre));
    PostPinHotkey(program.main());
    PumpMessagesFor(800);
    EXPECT_TRUE(IsReleased(window));
}

TEST_F(HotkeyTakenByAnotherProgram, AtTheStartItIsOffForThisRunAndTriedAgainNextTime)
{
    ASSERT_TRUE(taken);
    Start(kPinHotkeyOn);
    EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty()) << "no box at the start";
    // The other program lets go; this run still does not hold the key.
    Free();
    HWND window = host.Create(L"Under the mouse", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 400, 300, 300, 200);
    const POINT centre = CentreOf(window);
    ASSERT_TRUE(MoveCursorTo(centre));
    PostPinHotkey(program.main());
    PumpMessagesFor(800);
    EXPECT_TRUE(IsReleased(window));
    EXPECT_EQ(1, program.IniInt(L"OPTION", L"PIN_HOTKEY"));
    ASSERT_TRUE(program.ExitThroughMenu());

    ASSERT_TRUE(program.Start());
    // A window of its own: with no window manager, the stand-in desktop
    // came to the front when the first run ended.
    HWND next = host.Create(L"Under the mouse, next run", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 400, 300,
                            300, 200);
    ASSERT_NE(nullptr, next);
    PostPinHotkey(program.main());
    EXPECT_TRUE(WaitPinned(next));
}

TEST_F(AutoPinning, BothOptionsChosenInTheMenuSurviveARestart)
{
    Start("");
    // "設定(&O)": the third and fourth items.
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 2)));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"AUTO_APPLY") == 1; }, 5000));
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 3)));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"PIN_HOTKEY") == 1; }, 5000));
    // Held now: another program cannot have it.
    if (RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, 'D')) {
        UnregisterHotKey(nullptr, 7);
        ADD_FAILURE() << "the key was free while the option was on";
    }
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, 'D')) << "given back at exit";
    UnregisterHotKey(nullptr, 7);

    ASSERT_TRUE(program.Start());
    EXPECT_EQ(1, program.IniInt(L"OPTION", L"AUTO_APPLY"));
    EXPECT_EQ(1, program.IniInt(L"OPTION", L"PIN_HOTKEY"));
    HWND notes = host.Create(L"Notes - after the restart");
    EXPECT_TRUE(WaitPinned(notes));
    HWND window = host.Create(L"Under the mouse", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 400, 300, 300, 200);
    const POINT centre = CentreOf(window);
    ASSERT_TRUE(MoveCursorTo(centre));
    PostPinHotkey(program.main());
    EXPECT_TRUE(WaitPinned(window));

    // And off again, through the same items.
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 2)));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"AUTO_APPLY") == 0; }, 5000));
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 3)));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"PIN_HOTKEY") == 0; }, 5000));
    EXPECT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, 'D'));
    UnregisterHotKey(nullptr, 7);
}
