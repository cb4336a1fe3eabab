/*
 * Sends command ids to DispatchCommand with a real main window and looks at what each id leaves
 * behind. The traces are the settings in memory, the settings file, a close message in the
 * window's queue, and the table of registered windows. The base fixture points the program at a
 * scratch folder, so whether the settings file exists tells whether a command saved. Settings,
 * candidates and registered windows are state shared with the program, so a test sets the values
 * it depends on first, and those that pin a window end with the table empty. The window tests add
 * a window of another program and a substitute desktop to pin it to.
 */
#include <gtest/gtest.h>

#include <windows.h>


#include <ostream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/commands.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"
#include "support/dialog_driver.h"
#include "support/foreign_windows.h"
#include "support/named_case.h"
#include "support/processes.h"
#include "support/test_support.h"
#include "system/settings.h"
#include "system/startup_shortcut.h"

namespace {

class Commands : public testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFolder(folder.path());
        ASSERT_NE(nullptr, main.window());
    }

    // The default 12345 is a value no test expects, so a missing file or key shows up as a
    // mismatch instead of passing for 0.
    UINT SavedInt(const wchar_t* section, const wchar_t* key)
    {
        return GetPrivateProfileIntW(section, key, 12345, System().SettingsFilePath);
    }

    // Looks at the queue without waiting. PM_REMOVE takes the message out, so one posted close is
    // reported once and a second call returns false unless another was posted.
    bool ClosePosted()
    {
        MSG message;
        return PeekMessageW(&message, main.window(), WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
    }

    // Members are built in this order and destroyed in reverse, so the main window is gone before
    // the scratch folder goes.
    ScratchFolder folder;
    TestMainWindow main;
};


}  // namespace

TEST_F(Commands, ExitPostsCloseToTheMainWindow)
{
    DispatchCommand(main.window(), kCmdExit);
    EXPECT_TRUE(ClosePosted());
}

// One row of the toggle table. The pointer to member lets a single test body read and set
// whichever setting the row names; section and key say where the same value must appear in the
// file.
struct ToggleCase {
    unsigned id;
    int AppSettings::*flag;
    const wchar_t* section;
    const wchar_t* key;
    int before;
    int after;
};

class CommandToggles : public Commands, public testing::WithParamInterface<NamedCase<ToggleCase>> {};

TEST_P(CommandToggles, ChangeTheSettingAndSaveAllKeys)
{
    const ToggleCase& c = GetParam();
    // The fifth value is CURRENT. It is 3 so that finding 3 in the file afterwards proves that the
    // save wrote a key the command did not touch.
    UseSettings(AppSettings{0, 0, 0, 0, 3, 0, 0, 0});
    // Has to follow UseSettings, which would otherwise overwrite the starting value of the flag.
    SetSetting(c.flag, c.before);
    DispatchCommand(main.window(), c.id);
    EXPECT_EQ(c.after, System().Settings.*c.flag);
    EXPECT_EQ(static_cast<UINT>(c.after), SavedInt(c.section, c.key));
    EXPECT_EQ(3u, SavedInt(L"KEYWORD_SET", L"CURRENT")) << "every key is written";
    EXPECT_FALSE(ClosePosted());
}

// The starting values 5, -1 and 2 pin down that any nonzero value counts as on and turns into 0.
// Flipping the lowest bit would turn 5 into 4 and fail here.
const NamedCase<ToggleCase> kToggleCases[] = {
    {"NoTitleOn", {kCmdToggleNoTitle, &AppSettings::NO_TITLE, L"OPTION", L"NO_TITLE", 0, 1}},
    {"NoTitleAnyNonzeroOff", {kCmdToggleNoTitle, &AppSettings::NO_TITLE, L"OPTION", L"NO_TITLE", 5, 0}},
    {"ApplyAtStartupOn",
     {kCmdToggleApplyAtStartup, &AppSettings::APPLY_AT_STARTUP, L"OPTION", L"APPLY_AT_STARTUP", 0, 1}},
    {"ApplyAtStartupOff",
     {kCmdToggleApplyAtStartup, &AppSettings::APPLY_AT_STARTUP, L"OPTION", L"APPLY_AT_STARTUP", -1, 0}},
    {"VirtualDesktopOn",
     {kCmdToggleVirtualDesktop, &AppSettings::VIRTUAL_DESKTOP, L"OPTION", L"VIRTUAL_DESKTOP", 0, 1}},
    {"VirtualDesktopOff",
     {kCmdToggleVirtualDesktop, &AppSettings::VIRTUAL_DESKTOP, L"OPTION", L"VIRTUAL_DESKTOP", 1, 0}},
    {"MultipleStartupOn",
     {kCmdToggleMultipleStartup, &AppSettings::MULTIPLE_STARTUP, L"OPTION", L"MULTIPLE_STARTUP", 0, 1}},
    {"MultipleStartupOff",
     {kCmdToggleMultipleStartup, &AppSettings::MULTIPLE_STARTUP, L"OPTION", L"MULTIPLE_STARTUP", 1, 0}},
    {"AutoApplyOn", {kCmdToggleAutoApply, &AppSettings::AUTO_APPLY, L"OPTION", L"AUTO_APPLY", 0, 1}},
    {"AutoApplyAnyNonzeroOff", {kCmdToggleAutoApply, &AppSettings::AUTO_APPLY, L"OPTION", L"AUTO_APPLY", 2, 0}},
};

INSTANTIATE_TEST_SUITE_P(Options, CommandToggles, testing::ValuesIn(kToggleCases), CaseName());

class CommandSelectsSet : public Commands, public testing::WithParamInterface<int> {};

TEST_P(CommandSelectsSet, MakesItCurrentAndSaves)
{
    // The set number is the offset from the base: base + 5 must give CURRENT 5. For set 0 the file
    // check carries the weight, since an unwritten key would read as 12345.
    DispatchCommand(main.window(), kCmdKeywordSetBase + GetParam());
    EXPECT_EQ(GetParam(), System().Settings.CURRENT);
    EXPECT_EQ(static_cast<UINT>(GetParam()), SavedInt(L"KEYWORD_SET", L"CURRENT"));
}

INSTANTIATE_TEST_SUITE_P(Sets, CommandSelectsSet, testing::Values(0, 5, 9));

class CommandIgnored : public Commands, public testing::WithParamInterface<unsigned> {};

TEST_P(CommandIgnored, ChangesNothing)
{
    // CURRENT 2 and NO_TITLE 1 are nonzero, so a reset to zero would show as well as a toggle.
    // Setting them writes no file, hence a settings file found below could come only from the
    // command.
    UseSettings(AppSettings{1, 0, 1, 0, 2, 0, 0, 0});
    DispatchCommand(main.window(), GetParam());
    EXPECT_EQ(2, System().Settings.CURRENT);
    EXPECT_EQ(1, System().Settings.NO_TITLE);
    EXPECT_FALSE(FileExists(System().SettingsFilePath));
    EXPECT_FALSE(ClosePosted());
    EXPECT_EQ(0, RegisteredWindows().count);
}

// No item carries the two numbers after the about item or the numbers
// between the ranges; a set number above 9 or a candidate that is not in
// the list has nothing behind it, whoever posts the command.
INSTANTIATE_TEST_SUITE_P(Identifiers, CommandIgnored,
                         testing::Values(0u, kCmdFirstFixed - 1, kCmdAbout + 1, kCmdAbout + 2, kCmdLastFixed + 1,
                                         kCmdKeywordSetBase - 1, kCmdKeywordSetBase + 10, kCmdCandidateBase - 1,
                                         kCmdCandidateBase, kCmdCandidateBase + 255));

TEST_F(Commands, StartupShortcutCommandCreatesThenDeletesTheShortcut)
{
    wchar_t path[MAX_PATH] = {};
    ASSERT_TRUE(StartupShortcutPath(path));
    // A shortcut left from an earlier run would make the first command delete instead of create.
    // The call fails harmlessly if there is none.
    DeleteFileW(path);
    DispatchCommand(main.window(), kCmdToggleStartupShortcut);
    const bool created = FileExists(path);
    DispatchCommand(main.window(), kCmdToggleStartupShortcut);
    const bool deletedAgain = !FileExists(path);
    // Both results are already held in variables, so the shortcut is cleared away before anything
    // is judged, even when the second command did not delete it.
    DeleteFileW(path);
    EXPECT_TRUE(created);
    EXPECT_TRUE(deletedAgain);
    EXPECT_FALSE(FileExists(System().SettingsFilePath)) << "no setting records the shortcut";
}

TEST_F(Commands, DialogCommandsAreIgnoredWhileADialogIsOpen)
{
    // The dialog templates come from this module. Without it a dialog could fail to open for lack
    // of a template, and the test would pass for the wrong reason.
    g_app.Instance = LowpaneResources();
    g_app.ModalDialogOpen = 1;
    DialogScript script;
    // Should a dialog open after all, the script closes it again.
    script.steps.push_back([](HWND dialog) { SendMessageW(dialog, WM_CLOSE, 0, 0); });
    RunDialogScript(script, [this] {
        DispatchCommand(main.window(), kCmdAbout);
        DispatchCommand(main.window(), kCmdRenameKeywordSet);
        return INT_PTR{0};
    });
    EXPECT_FALSE(script.sawDialog);
    EXPECT_EQ(1, g_app.ModalDialogOpen) << "the flag belongs to the dialog that is open";
    // Commands that open no dialog must still work while the flag is set: the toggle goes from 0
    // to 1 and exit still posts its close.
    DispatchCommand(main.window(), kCmdToggleMultipleStartup);
    EXPECT_EQ(1, System().Settings.MULTIPLE_STARTUP);
    DispatchCommand(main.window(), kCmdExit);
    EXPECT_TRUE(ClosePosted());
}

struct EditCase {
    unsigned id;
    const wchar_t* file;
};

class CommandEditsKeywords : public Commands, public testing::WithParamInterface<NamedCase<EditCase>> {};

// A missing keyword file is made empty (UTF-16LE) and handed to the shell.
TEST_P(CommandEditsKeywords, OfTheCurrentSet)
{
    // The 4 reappears in the expected file names, as in tester_4_keyword.txt, which shows that the
    // command follows the current set.
    SetSetting(&AppSettings::CURRENT, 4);
    DispatchCommand(main.window(), GetParam().id);
    // Gives the shell time to start the editor, which is then ended so that it does not outlive
    // the test.
    PumpMessagesFor(300);
    EndProcessesNamed(L"notepad.exe");
    EXPECT_EQ(Utf16LeBytes(L""), ReadFileBytes(folder.file(GetParam().file)));
}

const NamedCase<EditCase> kEditCases[] = {
    {"Plain", {kCmdEditPlainKeywords, L"tester_4_keyword.txt"}},
    {"Wildcard", {kCmdEditWildcardKeywords, L"tester_4_keyword_wc.txt"}},
    {"Regex", {kCmdEditRegexKeywords, L"tester_4_keyword_re.txt"}},
    {"Program", {kCmdEditProgramKeywords, L"tester_4_keyword_exe.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Kinds, CommandEditsKeywords, testing::ValuesIn(kEditCases), CaseName());

// The commands that work on windows, with a window of another program and
// a stand-in for the shell's desktop.
class WindowCommands : public Commands {
protected:
    void SetUp() override
    {
        Commands::SetUp();
        ASSERT_TRUE(host.running());
        // The title begins with the keyword that the apply test writes to its file; changing one
        // means changing the other.
        window = host.Create(L"固定される窓");
        ASSERT_NE(nullptr, window);
    }

    // Pins the window directly, not through a command, so that a test starts with exactly one
    // entry, at index 0.
    void Register()
    {
        ASSERT_EQ(1, RegisterWindow(window));
        ASSERT_EQ(1, RegisteredWindows().count);
        // The attachment ends by handing the window a minimize and a restore
        // without waiting; a message sent after them is handled after them.
        DWORD_PTR result = 0;
        ASSERT_NE(0, SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result));
    }

    // The desktop is declared before the host and so destroyed after it: the foreign window goes
    // before the window it may be a child of.
    FakeDesktopHost desktop{L"Progman", true};
    ForeignWindowHost host;
    HWND window = nullptr;
};

TEST_F(WindowCommands, CandidateItemRegistersThatCandidate)
{
    // Fills the shared candidate list that the command indexes. Other windows may be listed too,
    // so the position is searched for; found at 3, the id is base + 3.
    const int count = CollectCandidates(false);
    int index = -1;
    for (int i = 0; i < count; ++i) {
        if (Candidates().candidates[i].handle == window) {
            index = i;
        }
    }
    // Stops here if the window is not listed, because -1 cast to unsigned would give an id below
    // the candidate range.
    ASSERT_GE(index, 0);
    DispatchCommand(main.window(), kCmdCandidateBase + static_cast<unsigned>(index));
    ASSERT_EQ(1, RegisteredWindows().count);
    EXPECT_EQ(window, RegisteredWindows().entries[0].handle);
    EXPECT_EQ(desktop.window(), RealParent(window));
    UnregisterAll();
}

TEST_F(WindowCommands, ReleaseItemReleasesByIndex)
{
    Register();
    // The base itself is index 0, the one entry that Register made. Afterwards the window is
    // top-level again.
    DispatchCommand(main.window(), kCmdRegisteredBase);
    EXPECT_EQ(0, RegisteredWindows().count);
    EXPECT_EQ(GetDesktopWindow(), RealParent(window));
}

TEST_F(WindowCommands, MinimizeRestoreItemUsesTheCapacityOfThisMoment)
{
    Register();
    const unsigned capacity = static_cast<unsigned>(RegisteredWindows().capacity);
    ASSERT_EQ(512u, capacity);
    // Ids from the base up to capacity - 1 release an entry; from base + capacity on they minimize
    // or restore one. With capacity 512, base + 512 is therefore entry 0 again, and the same id
    // sent twice first minimizes, then restores.
    DispatchCommand(main.window(), kCmdRegisteredBase + capacity);
    // The window belongs to another program, which handles the change in its own time, so the
    // state is polled for up to 3 seconds.
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }, 3000));
    DispatchCommand(main.window(), kCmdRegisteredBase + capacity);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) == FALSE; }, 3000));
    EXPECT_EQ(1, RegisteredWindows().count);
    UnregisterAll();
}

TEST_F(WindowCommands, MinimizeAllRestoreAllAndReleaseAll)
{
    Register();
    DispatchCommand(main.window(), kCmdMinimizeAll);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }, 3000));
    DispatchCommand(main.window(), kCmdRestoreAll);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) == FALSE; }, 3000));
    DispatchCommand(main.window(), kCmdUnregisterAll);
    EXPECT_EQ(0, RegisteredWindows().count);
    EXPECT_EQ(GetDesktopWindow(), RealParent(window));
}

TEST_F(WindowCommands, ReleaseItemBeyondTheTableIsIgnored)
{
    Register();
    // With one entry, indexes 1 and 511 lie inside the capacity but past the count, and 512 + 1
    // asks to minimize entry 1, which does not exist either.
    DispatchCommand(main.window(), kCmdRegisteredBase + 1);
    DispatchCommand(main.window(), kCmdRegisteredBase + 511);
    DispatchCommand(main.window(), kCmdRegisteredBase + 512 + 1);
    EXPECT_EQ(1, RegisteredWindows().count);
    EXPECT_FALSE(IsIconic(window));
    UnregisterAll();
}

TEST_F(WindowCommands, ApplyKeywordsPinsTheWindowsThatMatch)
{
    // The keyword is the first part of the title, so a match on part of the title is enough. The 0
    // in the name is the current set.
    ASSERT_TRUE(WriteFileBytes(folder.file(L"tester_0_keyword.txt"), Utf16LeBytes(L"固定される")));
    DispatchCommand(main.window(), kCmdApplyKeywords);
    ASSERT_EQ(1, RegisteredWindows().count);
    EXPECT_EQ(window, RegisteredWindows().entries[0].handle);
    UnregisterAll();
}
