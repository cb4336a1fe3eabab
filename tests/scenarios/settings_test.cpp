/*
 * Changes options, keyword-set names and the startup shortcut through the running program's menu
 * and dialogs, then checks what reached the disk. A command or menu choice goes to the other
 * process, which handles it in its own time, so the tests poll the settings file or the dialog
 * until the change shows. The parameterized tests take the option toggles one by one with posted
 * commands. The others walk the real submenu, drive the rename dialog, restart the program, and
 * read the shortcut back through the shell.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "app/command_ids.h"
#include "resources/resource_ids.h"
#include "support/named_case.h"
#include "support/scenario_test.h"

// Options, keyword-set names and the startup shortcut, changed from the
// menu and seen in the files they live in.
namespace {

// One option to toggle. The test computes the flipped value as 1 - startValue, so startValue has
// to be 0 or 1.
struct OptionCase {
    unsigned command;
    const wchar_t* key;
    int startValue;  // with no settings file
};

class OptionToggles : public ScenarioTest, public testing::WithParamInterface<NamedCase<OptionCase>> {};

// The text of a control of another process (GetWindowTextW would give
// only the caption kept by the system, empty for an edit box).
std::wstring ControlText(HWND control)
{
    // Zeroed, so a control that does not answer in time yields an empty string. The system
    // marshals WM_GETTEXT between processes, which is why a local buffer works here.
    wchar_t text[1024] = {};
    DWORD_PTR result = 0;
    // The timeout keeps a hung program from blocking the test run for good.
    SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        &result);
    return text;
}

// Path of the link in the current user's Startup folder. FALSE means the folder is not created
// when it is missing.
std::wstring StartupShortcut()
{
    wchar_t folder[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, folder, CSIDL_STARTUP, FALSE);
    return std::wstring(folder) + L"\\Lowpane.lnk";
}

// The shortcut lives outside the scratch folder: remove it in any case.
struct ShortcutRemover {
    // Runs also when a fatal assertion leaves the test early. After the menu has already removed
    // the link, the delete simply finds nothing.
    ~ShortcutRemover() { DeleteFileW(StartupShortcut().c_str()); }
};

}  // namespace

// Starts with no settings file, so one toggle has to create it with the chosen option flipped and
// the other keys at their defaults. A second toggle must bring the start value back.
TEST_P(OptionToggles, EachChoiceFlipsTheOptionAndWritesEveryKey)
{
    const OptionCase& c = GetParam();
    ASSERT_TRUE(program.Start());
    PostCommand(program.main(), c.command);
    const std::pair<const wchar_t*, const wchar_t*> keys[] = {{L"OPTION", L"NO_TITLE"},
                                                              {L"OPTION", L"APPLY_AT_STARTUP"},
                                                              {L"OPTION", L"VIRTUAL_DESKTOP"},
                                                              {L"OPTION", L"MULTIPLE_STARTUP"},
                                                              {L"OPTION", L"AUTO_APPLY"},
                                                              {L"OPTION", L"PIN_HOTKEY"},
                                                              {L"OPTION", L"LIFT_HOTKEY"},
                                                              {L"KEYWORD_SET", L"CURRENT"}};
    // The keys are written one after another: wait for the last.
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"KEYWORD_SET", L"CURRENT") != -100; }, 5000));
    // For example NO_TITLE goes from 0 to 1, while MULTIPLE_STARTUP goes from 1 to 0.
    EXPECT_EQ(1 - c.startValue, program.IniInt(L"OPTION", c.key));
    for (const auto& key : keys) {
        // The toggled key is tested first, so it wins over the MULTIPLE_STARTUP default of 1. In
        // the AutoApply case AUTO_APPLY and MULTIPLE_STARTUP are 1 and the rest 0; in the
        // MultipleStartup case all eight are 0.
        const int expected = lstrcmpW(key.second, c.key) == 0          ? 1 - c.startValue
                             : lstrcmpW(key.second, L"MULTIPLE_STARTUP") == 0 ? 1
                                                                               : 0;
        EXPECT_EQ(expected, program.IniInt(key.first, key.second)) << Utf8(key.second);
    }
    PostCommand(program.main(), c.command);
    // CURRENT is in the file since the first toggle and can no longer signal the write, so this
    // waits for the option's own value.
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", c.key) == c.startValue; }, 5000));
    ASSERT_TRUE(program.ExitThroughMenu());
}

const NamedCase<OptionCase> kOptionCases[] = {
    {"NoTitle", {kCmdToggleNoTitle, L"NO_TITLE", 0}},
    {"ApplyAtStartup", {kCmdToggleApplyAtStartup, L"APPLY_AT_STARTUP", 0}},
    {"MultipleStartup", {kCmdToggleMultipleStartup, L"MULTIPLE_STARTUP", 1}},
    {"AutoApply", {kCmdToggleAutoApply, L"AUTO_APPLY", 0}},
    {"PinHotkey", {kCmdTogglePinHotkey, L"PIN_HOTKEY", 0}},
    {"LiftHotkey", {kCmdToggleLiftHotkey, L"LIFT_HOTKEY", 0}},
};

// CaseName builds the test names, and gtest accepts only unique ones made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Options, OptionToggles, testing::ValuesIn(kOptionCases), CaseName());

class Settings : public ScenarioTest {};

// The first argument of KeysForSubmenuItem picks the settings submenu, the second the item counted
// from 0. A new menu item ahead of these shifts the numbers.
TEST_F(Settings, OptionsThroughTheRealSettingsSubmenu)
{
    ASSERT_TRUE(program.Start());
    // "設定(&O)": no title, apply at start-up, auto-apply, the two hotkeys,
    // multiple start-up, start-up shortcut here (no virtual-desktop item
    // before Windows 10).
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 0)));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"NO_TITLE") == 1; }, 5000));
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 1)));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"APPLY_AT_STARTUP") == 1; }, 5000));
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 5)));
    // The stored value runs against the key's name: 0 lets a second instance run, 1 makes it show
    // a box and quit.
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"MULTIPLE_STARTUP") == 0; }, 5000));
    EXPECT_EQ(0, program.IniInt(L"OPTION", L"VIRTUAL_DESKTOP"));
    EXPECT_EQ(0, program.IniInt(L"KEYWORD_SET", L"CURRENT"));

    // Multiple start-up now allowed: a second instance runs beside it.
    LowpaneProcess second(program.exe());
    EXPECT_NE(nullptr, second.WaitForMainWindow());
    // A refused instance would show a dialog, as the one further down does.
    EXPECT_TRUE(VisibleDialogsOf(second.processId()).empty());
    EXPECT_TRUE(second.Close());
    ASSERT_TRUE(program.ExitThroughMenu());

    // The next start keeps every option that was chosen.
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 5)));
    // This also proves that the saved 0 was loaded: from the default of 1 the same choice would
    // have written 0.
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"MULTIPLE_STARTUP") == 1; }, 5000));
    EXPECT_EQ(1, program.IniInt(L"OPTION", L"NO_TITLE"));
    EXPECT_EQ(1, program.IniInt(L"OPTION", L"APPLY_AT_STARTUP"));
    LowpaneProcess refused(program.exe());
    HWND box = refused.WaitForDialog();
    ASSERT_NE(nullptr, box);
    PressDialogButton(box, IDOK);
    // Starts at 0 so that the -1 expected below can only come from the refused process.
    int exitCode = 0;
    EXPECT_TRUE(refused.WaitForExit(10000, &exitCode));
    EXPECT_EQ(-1, exitCode);
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(Settings, RenameDialogStoresTheNameOfTheCurrentSetAndCancelStoresNothing)
{
    // A settings file saved as Unicode, as Notepad saves a Japanese one.
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), Utf16LeBytes(L"[KEYWORD_SET]\r\nCURRENT=0\r\n")));
    ASSERT_TRUE(program.Start());
    // "キーワード(&K)" → set submenu → past the ten sets → "名前を変更(&N)".
    std::vector<UINT> keys = {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RIGHT};
    // Opening the submenu highlights the first set, so ten steps down land on the entry after the
    // tenth.
    keys.insert(keys.end(), 10, VK_DOWN);
    keys.push_back(VK_RETURN);
    ASSERT_TRUE(program.Choose(keys));
    HWND dialog = program.process().WaitForDialog(10000);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(L"名前を変更", WindowText(dialog));
    HWND edit = GetDlgItem(dialog, IDC_RENAME_EDIT);
    ASSERT_NE(nullptr, edit);
    // With no NAME_0 in the file, the dialog offers a default name that ends in the set's number.
    EXPECT_EQ(L"キーワードセット_0", ControlText(edit));
    // Characters that could be altered on the way: & marks a menu mnemonic, quotes can be stripped
    // from ini values, and %s would be expanded by a format call.
    const std::wstring name = L"資料 & メモ \"2026\" %s";
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    PressDialogButton(dialog, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
    // Read without a further wait: the name has to be in the file by the time the dialog is gone.
    EXPECT_EQ(name, program.IniText(L"KEYWORD_SET", L"NAME_0"));

    // Set 3, then the dialog again: typed text, then Cancel.
    PostCommand(program.main(), kCmdKeywordSetBase + 3);
    // The dialog renames the current set, so the switch to set 3 is confirmed first.
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"KEYWORD_SET", L"CURRENT") == 3; }, 5000));
    PostCommand(program.main(), kCmdRenameKeywordSet);
    dialog = program.process().WaitForDialog(10000);
    ASSERT_NE(nullptr, dialog);
    edit = GetDlgItem(dialog, IDC_RENAME_EDIT);
    EXPECT_EQ(L"キーワードセット_3", ControlText(edit));
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"捨てる名前"));
    PressDialogButton(dialog, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
    // Neither switching to the set nor cancelling may write its default name into the file.
    EXPECT_EQ(L"<absent>", program.IniText(L"KEYWORD_SET", L"NAME_3"));

    // A name far longer than a set name may be: its first 255 characters.
    PostCommand(program.main(), kCmdRenameKeywordSet);
    dialog = program.process().WaitForDialog(10000);
    ASSERT_NE(nullptr, dialog);
    // An edit box's length limit applies to typing, not to WM_SETTEXT, so all 300 characters reach
    // the box and the cut to 255 has to come later.
    const std::wstring longName(300, L'名');
    SendMessageW(GetDlgItem(dialog, IDC_RENAME_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longName.c_str()));
    PressDialogButton(dialog, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
    EXPECT_EQ(std::wstring(255, L'名'), program.IniText(L"KEYWORD_SET", L"NAME_3"));
    EXPECT_EQ(name, program.IniText(L"KEYWORD_SET", L"NAME_0")) << "the other set keeps its name";
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(Settings, RenameThatCannotBeWrittenShowsTheSaveFailureBox)
{
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), Utf16LeBytes(L"[KEYWORD_SET]\r\nNAME_0=古い名前\r\n")));
    ASSERT_TRUE(program.Start());
    PostCommand(program.main(), kCmdRenameKeywordSet);
    HWND dialog = program.process().WaitForDialog(10000);
    ASSERT_NE(nullptr, dialog);
    SendMessageW(GetDlgItem(dialog, IDC_RENAME_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"新しい名前"));

    // Held open by another program: the write fails for real.
    HANDLE held = CreateFileW(program.settingsFile().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    // Share mode 0 refuses other opens until the handle is closed. Getting the handle also shows
    // that the program does not keep its settings file open.
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    PressDialogButton(dialog, IDOK);
    HWND box = nullptr;
    EXPECT_TRUE(WaitUntil(
        [&] {
            // The rename dialog may still be visible beside the error box, so it is skipped and
            // the title checked.
            for (HWND window : VisibleDialogsOf(program.pid())) {
                if (window != dialog && WindowText(window) == L"エラー") {
                    box = window;
                    return true;
                }
            }
            return false;
        },
        10000));
    // Closed before the assertion, which could otherwise leave the test with the file still
    // locked.
    CloseHandle(held);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(L"設定ファイルの書き込みに失敗しました\n\n" + program.settingsFile(), MessageBoxText(box));
    EXPECT_EQ(std::vector<std::wstring>{L"OK"}, ButtonTexts(box));
    PressDialogButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box) && !IsWindow(dialog); }, 5000));
    // The failed write must leave the earlier name as it was.
    EXPECT_EQ(L"古い名前", program.IniText(L"KEYWORD_SET", L"NAME_0"));
    EXPECT_TRUE(Responds(program.main()));
    ASSERT_TRUE(program.ExitThroughMenu());
}

// The other rename tests supply a UTF-16 file. Here a toggle makes the program create it, so the
// name comes back intact only if the encoding it picks can hold Japanese.
TEST_F(Settings, JapaneseSetNameSurvivesInASettingsFileTheProgramCreated)
{
    ASSERT_TRUE(program.Start());
    PostCommand(program.main(), kCmdToggleNoTitle);
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"KEYWORD_SET", L"CURRENT") != -100; }, 5000));
    PostCommand(program.main(), kCmdRenameKeywordSet);
    HWND dialog = program.process().WaitForDialog(10000);
    ASSERT_NE(nullptr, dialog);
    const std::wstring name = L"仕事用";
    SendMessageW(GetDlgItem(dialog, IDC_RENAME_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    PressDialogButton(dialog, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
    EXPECT_EQ(name, program.IniText(L"KEYWORD_SET", L"NAME_0"));
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(Settings, StartupShortcutIsAddedAndRemovedThroughTheMenu)
{
    ShortcutRemover remover;
    // The menu item adds or removes, so a link left by an earlier run would turn the first choice
    // into a removal.
    DeleteFileW(StartupShortcut().c_str());
    ASSERT_TRUE(program.Start());
    // "設定(&O)" → "本ソフトをスタートアップに登録する(&S)", the seventh item here.
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 6)));
    // The file exists before the shell has written it and let it go.
    ASSERT_TRUE(WaitUntil([&] { return !ReadFileBytes(StartupShortcut()).empty(); }, 10000));

    // Where it points, read back through the shell.
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                     reinterpret_cast<void**>(&link)));
    // The same shell object seen through its file interface, which loads the saved link. It holds
    // a reference of its own and needs its own Release.
    IPersistFile* file = nullptr;
    ASSERT_EQ(S_OK, link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    ASSERT_EQ(S_OK, file->Load(StartupShortcut().c_str(), STGM_READ));
    wchar_t target[MAX_PATH] = {};
    link->GetPath(target, MAX_PATH, nullptr, 0);
    wchar_t directory[MAX_PATH] = {};
    link->GetWorkingDirectory(directory, MAX_PATH);
    // Both interfaces are released before CoUninitialize, which may unload the library behind
    // them.
    file->Release();
    link->Release();
    CoUninitialize();
    // Compared without case, since Windows paths that differ only in case name the same file.
    EXPECT_EQ(0, lstrcmpiW(program.exe().c_str(), target)) << Utf8(target);
    std::wstring folder = program.folder();
    EXPECT_EQ(0, lstrcmpiW(folder.c_str(), directory)) << Utf8(directory);
    EXPECT_FALSE(FileExists(program.settingsFile())) << "no setting records it";

    // The same item again, now with the link present, removes it.
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 6)));
    ASSERT_TRUE(WaitUntil([&] { return !FileExists(StartupShortcut()); }, 10000));
    ASSERT_TRUE(program.ExitThroughMenu());
}
