/*
 * Tests how keyword sets are named, selected and renamed, with the settings file as the shared
 * state. StoreName and StoredName go to the file directly, while NameOf asks GetKeywordSetName, so
 * what is stored and what is reported can be compared. Dialog tests queue steps in a DialogScript,
 * run the rename dialog through RunRename, and then check its return value and the file. The set
 * being renamed is the one in CURRENT, so tests that need another set choose it first.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/commands.h"
#include "keywords/keyword_sets.h"
#include "resources/resource_ids.h"
#include "support/dialog_driver.h"
#include "support/named_case.h"
#include "support/test_support.h"
#include "system/settings.h"

namespace {

// Returned by the profile function when the key is missing, which keeps a missing name apart from
// one stored as an empty string.
const wchar_t kAbsent[] = L"<absent>";

std::wstring StoredName(int set)
{
    wchar_t key[32];
    _snwprintf_s(key, 32, _TRUNCATE, L"NAME_%d", set);
    wchar_t value[2048] = {};
    GetPrivateProfileStringW(L"KEYWORD_SET", key, kAbsent, value, 2048, System().SettingsFilePath);
    return value;
}

// An empty name still writes the key, with nothing after it; a null pointer would delete the key
// instead.
void StoreName(int set, const std::wstring& name)
{
    wchar_t key[32];
    _snwprintf_s(key, 32, _TRUNCATE, L"NAME_%d", set);
    WritePrivateProfileStringW(L"KEYWORD_SET", key, name.c_str(), System().SettingsFilePath);
}

// The size passed on may be smaller than the buffer but must not exceed its 2048 characters. The
// '#' filling makes a missing terminator visible, as the result would then run on into it.
std::wstring NameOf(int set, int size)
{
    std::wstring buffer(2048, L'#');
    GetKeywordSetName(set, &buffer[0], size);
    return buffer.c_str();
}

class KeywordSets : public DialogTest {
protected:
    // The base set-up comes first, and a fatal failure in either step ends this one. The profile
    // functions write UTF-16 only to a file that already is UTF-16, so without the second step
    // Japanese names could be lost in the ANSI code page.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DialogTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(UseUnicodeSettingsFile());
    }

    // Opens the rename dialog the way the menu command does.
    INT_PTR RunRename(DialogScript& script) { return RunDialog(IDD_RENAME_SET, RenameSetDlgProc, script); }
};

std::wstring EditText(HWND dialog)
{
    return WindowText(GetDlgItem(dialog, IDC_RENAME_EDIT));
}

}  // namespace

TEST_F(KeywordSets, NameIsTheDefaultWhenTheKeyIsAbsent)
{
    EXPECT_EQ(L"キーワードセット_0", NameOf(0, 508));
    EXPECT_EQ(L"キーワードセット_9", NameOf(9, 508));
}

TEST_F(KeywordSets, NamesComeFromTheSettingsFileEmptyOneStaysEmpty)
{
    StoreName(2, L"仕事 & 遊び");
    StoreName(3, L"");
    EXPECT_EQ(L"仕事 & 遊び", NameOf(2, 508));
    EXPECT_EQ(L"", NameOf(3, 508));
    EXPECT_EQ(L"キーワードセット_4", NameOf(4, 508));
}

TEST_F(KeywordSets, LongNameIsCutToSizeLessOne)
{
    const std::wstring name(600, L'長');
    StoreName(1, name);
    // The size counts the terminator, so 508 leaves 507 characters and 256 leaves 255.
    EXPECT_EQ(name.substr(0, 507), NameOf(1, 508));
    EXPECT_EQ(name.substr(0, 255), NameOf(1, 256));
}

TEST_F(KeywordSets, SelectingASetMakesItCurrentAndSavesIt)
{
    SelectKeywordSet(7);
    EXPECT_EQ(7, System().Settings.CURRENT);
    // 99 is the value for a missing key, so a selection that was not saved cannot pass for 7.
    EXPECT_EQ(7u, GetPrivateProfileIntW(L"KEYWORD_SET", L"CURRENT", 99, System().SettingsFilePath));
    EXPECT_EQ(L"<absent>", StoredName(7)) << "selecting writes no name";
}

TEST_F(KeywordSets, RenameDialogShowsItsControlsAndTheCurrentName)
{
    SetSetting(&AppSettings::CURRENT, 2);
    StoreName(2, L"仕事用");
    std::wstring caption, edit, ok, cancel;
    HICON smallIcon = nullptr;
    DialogScript script;
    // The step copies the texts while the dialog exists and then closes it. It may capture locals
    // by reference because it runs inside RunRename.
    script.steps.push_back([&](HWND dialog) {
        caption = WindowText(dialog);
        edit = EditText(dialog);
        ok = WindowText(GetDlgItem(dialog, IDOK));
        cancel = WindowText(GetDlgItem(dialog, IDCANCEL));
        smallIcon = reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0));
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(0, RunRename(script));
    EXPECT_TRUE(script.sawDialog);
    EXPECT_EQ(L"名前を変更", caption);
    EXPECT_EQ(L"仕事用", edit);
    EXPECT_EQ(L"OK", ok);
    EXPECT_EQ(L"キャンセル", cancel);
    EXPECT_EQ(main.classIcon(), smallIcon);
}

// The dialog offers the default name in place of an empty one, but merely showing it must not
// store it.
TEST_F(KeywordSets, RenameDialogShowsTheDefaultNameForAnEmptyOne)
{
    SetSetting(&AppSettings::CURRENT, 3);
    StoreName(3, L"");
    std::wstring edit;
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        edit = EditText(dialog);
        SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunRename(script);
    EXPECT_EQ(L"キーワードセット_3", edit);
    EXPECT_EQ(L"", StoredName(3)) << "the close box writes nothing";
}

TEST_F(KeywordSets, RenameDialogShowsAtMost255CharactersOfALongName)
{
    const std::wstring name(600, L'x');
    StoreName(0, name);
    std::wstring edit;
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        edit = EditText(dialog);
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    RunRename(script);
    EXPECT_EQ(name.substr(0, 255), edit);
}

// The two differ where the dialog cuts the input: 300 typed characters are stored as 255.
struct RenameCase {
    std::wstring typed;
    std::wstring stored;
};

class RenameOk : public KeywordSets, public testing::WithParamInterface<NamedCase<RenameCase>> {};

TEST_P(RenameOk, OkStoresTheTypedNameOfTheCurrentSet)
{
    SetSetting(&AppSettings::CURRENT, 6);
    DialogScript script;
    script.steps.push_back([&](HWND dialog) { SetWindowTextW(GetDlgItem(dialog, IDC_RENAME_EDIT), GetParam().typed.c_str()); });
    script.steps.push_back([&](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(1, RunRename(script));
    EXPECT_FALSE(script.timedOut);
    EXPECT_EQ(GetParam().stored, StoredName(6));
    // Set 0 must stay untouched, which shows that the name went to the current set and not to the
    // first one.
    EXPECT_EQ(L"<absent>", StoredName(0));
}

const NamedCase<RenameCase> kRenameCases[] = {
    {"Japanese", {L"ブラウザー用", L"ブラウザー用"}},
    {"Empty", {L"", L""}},
    {"FormatCharacters", {L"%s%d&", L"%s%d&"}},
    {"ThreeHundred", {std::wstring(300, L'名'), std::wstring(255, L'名')}},
};

INSTANTIATE_TEST_SUITE_P(Names, RenameOk, testing::ValuesIn(kRenameCases), CaseName());

TEST_F(KeywordSets, EmptyOkKeepsTheKeyWithAnEmptyValue)
{
    StoreName(0, L"旧名");
    DialogScript script;
    script.steps.push_back([&](HWND dialog) { SetWindowTextW(GetDlgItem(dialog, IDC_RENAME_EDIT), L""); });
    script.steps.push_back([&](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); });
    RunRename(script);
    EXPECT_EQ(L"", StoredName(0));
    EXPECT_EQ(L"", NameOf(0, 508)) << "an empty name is not the default name";
}

TEST_F(KeywordSets, EnterPressesOk)
{
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        HWND edit = GetDlgItem(dialog, IDC_RENAME_EDIT);
        SetWindowTextW(edit, L"Enterで確定");
        // Posted, not sent: the key has to pass through the dialog's message loop, which turns
        // Enter into a press of the default button. A sent message would go straight to the edit
        // control.
        PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    });
    EXPECT_EQ(1, RunRename(script));
    EXPECT_FALSE(script.timedOut);
    EXPECT_EQ(L"Enterで確定", StoredName(0));
}

// Receives the open dialog and has to close it by one of the ways that discard the typed name.
struct DismissCase {
    std::function<void(HWND)> dismiss;
};

class RenameDismissed : public KeywordSets, public testing::WithParamInterface<NamedCase<DismissCase>> {};

TEST_P(RenameDismissed, WritesNothing)
{
    DialogScript script;
    script.steps.push_back([&](HWND dialog) { SetWindowTextW(GetDlgItem(dialog, IDC_RENAME_EDIT), L"捨てる名前"); });
    script.steps.push_back(GetParam().dismiss);
    EXPECT_EQ(0, RunRename(script));
    EXPECT_FALSE(script.timedOut);
    EXPECT_EQ(L"<absent>", StoredName(0));
    // Two bytes is the size of a UTF-16 byte order mark, so not even a section header may have
    // been added.
    EXPECT_EQ(2u, ReadFileBytes(System().SettingsFilePath).size()) << "the file is left as it was";
}

const NamedCase<DismissCase> kDismissCases[] = {
    {"CancelButton", {[](HWND d) { SendMessageW(d, WM_COMMAND, IDCANCEL, 0); }}},
    {"CloseBox", {[](HWND d) { SendMessageW(d, WM_CLOSE, 0, 0); }}},
    {"Escape", {[](HWND d) { PostEscape(d); }}},
};

INSTANTIATE_TEST_SUITE_P(Ways, RenameDismissed, testing::ValuesIn(kDismissCases), CaseName());

// The dialog opens for set 1, and the first step switches to set 5 while it is open. OK must
// therefore look up CURRENT when pressed: the name lands in set 5 and set 1 stays absent.
TEST_F(KeywordSets, OkNamesTheSetCurrentWhenPressedNotWhenOpened)
{
    SetSetting(&AppSettings::CURRENT, 1);
    DialogScript script;
    script.steps.push_back([&](HWND dialog) {
        SetWindowTextW(GetDlgItem(dialog, IDC_RENAME_EDIT), L"後から選んだセット");
        // The tray menu still works while the dialog is open.
        DispatchCommand(main.window(), kCmdKeywordSetBase + 5);
    });
    script.steps.push_back([&](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); });
    RunRename(script);
    EXPECT_EQ(5, System().Settings.CURRENT);
    EXPECT_EQ(L"後から選んだセット", StoredName(5));
    EXPECT_EQ(L"<absent>", StoredName(1));
}

TEST_F(KeywordSets, RenameCommandRunsTheDialogWithTheGuardSet)
{
    SetSetting(&AppSettings::CURRENT, 4);
    // Starts at a value the guard is not expected to have, so a step that did not run fails the
    // check.
    int guardWhileOpen = -1;
    size_t dialogsWhileOpen = 0;
    DialogScript script;
    script.steps.push_back([&](HWND) {
        guardWhileOpen = g_app.ModalDialogOpen;
        // Ignored while the dialog is open: no second dialog.
        DispatchCommand(main.window(), kCmdRenameKeywordSet);
        DispatchCommand(main.window(), kCmdAbout);
        dialogsWhileOpen = OpenDialogsOfThisProcess().size();
    });
    script.steps.push_back([&](HWND dialog) {
        SetWindowTextW(GetDlgItem(dialog, IDC_RENAME_EDIT), L"四番");
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    // Uses the script runner directly, since the command opens the dialog itself. The 0 merely
    // satisfies the callback's return type and is not checked.
    RunDialogScript(script, [this] {
        DispatchCommand(main.window(), kCmdRenameKeywordSet);
        return INT_PTR{0};
    });
    EXPECT_TRUE(script.sawDialog);
    EXPECT_EQ(1, guardWhileOpen);
    EXPECT_EQ(1u, dialogsWhileOpen);
    // The guard has to be cleared once the dialog closes, or later commands would go on being
    // ignored.
    EXPECT_EQ(0, g_app.ModalDialogOpen);
    EXPECT_EQ(L"四番", StoredName(4));
}
