/*
 * Builds the tray menu in the test process and compares its items with exact types, ids, texts and
 * check marks, then runs the live popup to see when a chosen command arrives. BuiltMenu builds and
 * owns a menu, ItemsOf copies its items into plain values, and the Expect helpers compare them.
 * Settings, candidates and registered windows are program-wide state that the build reads, so a
 * test prepares them first and builds afterwards. Window items carry a base id plus a table index,
 * so the ids match the tables only as the build left them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_reset.h"
#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/commands.h"
#include "app/lift_hotkey.h"
#include "app/pin_hotkey.h"
#include "app/tray_menu.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"
#include "support/dialog_driver.h"
#include "support/foreign_windows.h"
#include "support/named_case.h"
#include "support/test_support.h"
#include "system/settings.h"

namespace {

// A copy of what Windows reports for one item. The submenu handle still belongs to the menu and is
// valid only while that menu exists.
struct MenuItem {
    UINT type;
    UINT state;
    UINT id;
    HMENU submenu;
    std::wstring text;
};

// Reads by position, because separators share the id 0. For a null or invalid handle the count is
// -1, the loop does not run and the list is empty.
std::vector<MenuItem> ItemsOf(HMENU menu)
{
    std::vector<MenuItem> items;
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        // Cleared for each item, so that one without text, such as a separator, reads as empty.
        // The size leaves room for the longest caption tested, 511 characters.
        wchar_t text[1024] = {};
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        // Has to be set again for each item, because the call overwrites it with the length of the
        // text.
        info.cch = 1024;
        GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
        items.push_back({info.fType, info.fState, info.wID, info.hSubMenu, text});
    }
    return items;
}

// An owned menu, destroyed with its submenus.
struct BuiltMenu {
    // The menu is a picture of this moment: a setting or window changed later shows only in a
    // newly built one.
    BuiltMenu() : menu(BuildTrayMenu()) {}
    ~BuiltMenu() { DestroyMenu(menu); }
    std::vector<MenuItem> top() const { return ItemsOf(menu); }
    std::vector<MenuItem> submenu(int position) const { return ItemsOf(GetSubMenu(menu, position)); }
    HMENU menu;
};

// Positions in the top level, used both as an index into top() and for GetSubMenu, so the order
// has to follow the menu. Exit, at position 7, has no submenu and no name here.
enum TopPosition { kRegisterMenu, kReleaseMenu, kMinimizeMenu, kKeywordMenu, kCommandMenu, kSettingsMenu, kHelpMenu };

// MFT_STRING is 0, so comparing the whole type also rules out a radio mark or any other type flag.
// The current keyword set carries MFT_RADIOCHECK and is therefore checked by hand in its tests.
void ExpectCommand(const MenuItem& item, UINT id, const std::wstring& text, bool checked = false)
{
    EXPECT_EQ(static_cast<UINT>(MFT_STRING), item.type) << Utf8(text);
    EXPECT_EQ(id, item.id) << Utf8(text);
    EXPECT_EQ(text, item.text);
    EXPECT_EQ(nullptr, item.submenu) << Utf8(text);
    // The state can hold other bits, such as the highlight, so only the bits in question are
    // compared.
    EXPECT_EQ(checked ? static_cast<UINT>(MFS_CHECKED) : 0u, item.state & MFS_CHECKED) << Utf8(text);
    EXPECT_EQ(0u, item.state & (MFS_DISABLED | MFS_GRAYED)) << Utf8(text);
}

void ExpectSeparator(const MenuItem& item)
{
    EXPECT_EQ(static_cast<UINT>(MFT_SEPARATOR), item.type & MFT_SEPARATOR);
    EXPECT_EQ(0u, item.id);
    EXPECT_EQ(L"", item.text);
}

void ExpectSubmenu(const MenuItem& item, const std::wstring& text)
{
    EXPECT_EQ(static_cast<UINT>(MFT_STRING), item.type) << Utf8(text);
    EXPECT_NE(nullptr, item.submenu) << Utf8(text);
    EXPECT_EQ(text, item.text);
}

std::vector<UINT> IdsOf(const std::vector<MenuItem>& items)
{
    std::vector<UINT> ids;
    for (const MenuItem& item : items) {
        ids.push_back(item.id);
    }
    return ids;
}

class TrayMenu : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, because the settings file written next is found through the program folder.
        UseProgramFolder(folder.path());
        // Keeps names in any script (see the keyword-set tests).
        ASSERT_TRUE(WriteFileBytes(System().SettingsFilePath, Utf16LeBytes(L"")));
    }
    ScratchFolder folder;
};

// In-process windows that exist for as long as the test needs them.
LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreatePlainWindow(const std::wstring& title)
{
    // The static initializer registers the class on the first call only; registering the same name
    // again would fail. The window is created without WS_VISIBLE and so stays hidden.
    static ATOM atom = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = PlainWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"LowpaneMenuTestWindow";
        return RegisterClassW(&windowClass);
    }();
    (void)atom;
    return CreateWindowExW(0, L"LowpaneMenuTestWindow", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Fills the table the way registrations leave it: handles in ascending order.
void FillRegisteredTable(std::vector<HWND> windows, int capacity)
{
    for (HWND window : windows) {
        RegisteredWindow entry = {};
        entry.handle = window;
        ASSERT_EQ(1, InsertRegisteredWindow(entry));
    }
    // The capacity is checked as well as the insertions, because the ids of the minimize items
    // start at an offset of exactly this size.
    ASSERT_EQ(capacity, RegisteredWindows().capacity);
}

// Uses the program's own formatter on the window's present title and class. It thus proves which
// window an item stands for, while the form of the label is pinned by the literal texts in the
// tests.
std::wstring LabelOf(HWND window)
{
    wchar_t label[kWindowLabelCapacity] = {};
    FormatWindowLabel(WindowText(window).c_str(), ClassNameOf(window).c_str(), label, kWindowLabelCapacity);
    return label;
}

}  // namespace

TEST_F(TrayMenu, TopLevelHasItsSubmenusThenExit)
{
    BuiltMenu menu;
    const std::vector<MenuItem> top = menu.top();
    ASSERT_EQ(8u, top.size());
    ExpectSubmenu(top[kRegisterMenu], L"ウィンドウ登録(&W)");
    ExpectSubmenu(top[kReleaseMenu], L"登録解除(&T)");
    ExpectSubmenu(top[kMinimizeMenu], L"最小化/元に戻す(&S)");
    ExpectSubmenu(top[kKeywordMenu], L"キーワード(&K)");
    ExpectSubmenu(top[kCommandMenu], L"コマンド(&C)");
    ExpectSubmenu(top[kSettingsMenu], L"設定(&O)");
    ExpectSubmenu(top[kHelpMenu], L"ヘルプ(&H)");
    ExpectCommand(top[7], kCmdExit, L"終了(&X)");
}

TEST_F(TrayMenu, WithNoWindowsTheWindowSubmenusAreEmptyAndTheRestComplete)
{
    BuiltMenu menu;
    // The register submenu is left out here, because it lists whatever candidate windows the
    // desktop has at the moment.
    EXPECT_TRUE(menu.submenu(kReleaseMenu).empty());
    EXPECT_TRUE(menu.submenu(kMinimizeMenu).empty());

    const std::vector<MenuItem> commands = menu.submenu(kCommandMenu);
    ASSERT_EQ(3u, commands.size());
    ExpectCommand(commands[0], kCmdUnregisterAll, L"全登録解除(&K)");
    ExpectCommand(commands[1], kCmdRestoreAll, L"全登録ウィンドウを元のサイズに戻す(&R)");
    ExpectCommand(commands[2], kCmdMinimizeAll, L"全登録ウィンドウを最小化(&N)");

    const std::vector<MenuItem> help = menu.submenu(kHelpMenu);
    ASSERT_EQ(3u, help.size());
    ExpectCommand(help[0], kCmdHelpFile, L"Readme.txt(&H)");
    ExpectSeparator(help[1]);
    ExpectCommand(help[2], kCmdAbout, L"バージョン情報(&A)");
}

TEST_F(TrayMenu, KeywordSubmenuWithoutSettingsListsTheDefaultNames)
{
    BuiltMenu menu;
    const std::vector<MenuItem> keywords = menu.submenu(kKeywordMenu);
    ASSERT_EQ(8u, keywords.size());
    ExpectCommand(keywords[0], kCmdApplyKeywords, L"キーワード適用(&K)");
    ExpectSeparator(keywords[1]);
    ExpectSubmenu(keywords[2], L"キーワードセット_0(&S)");
    ExpectSeparator(keywords[3]);
    ExpectCommand(keywords[4], kCmdEditPlainKeywords, L"普通キーワード編集(&F)");
    ExpectCommand(keywords[5], kCmdEditWildcardKeywords, L"ワイルドカードキーワード編集(&W)");
    ExpectCommand(keywords[6], kCmdEditRegexKeywords, L"正規表現キーワード編集(&R)");
    ExpectCommand(keywords[7], kCmdEditProgramKeywords, L"プログラム名キーワード編集(&P)");

    const std::vector<MenuItem> sets = ItemsOf(keywords[2].submenu);
    // Ten sets, a separator and the rename item.
    ASSERT_EQ(12u, sets.size());
    for (int n = 0; n < 10; ++n) {
        // The digit n serves three times: as the offset of the id, in the default name and as the
        // access key. Set 3, for instance, has the id kCmdKeywordSetBase + 3 and ends in "(&3)".
        EXPECT_EQ(kCmdKeywordSetBase + n, sets[n].id);
        EXPECT_EQ(L"キーワードセット_" + std::to_wstring(n) + L"(&" + std::to_wstring(n) + L")", sets[n].text);
        EXPECT_EQ(n == 0, (sets[n].state & MFS_CHECKED) != 0) << n;
        EXPECT_EQ(n == 0, (sets[n].type & MFT_RADIOCHECK) != 0) << n;
    }
    ExpectSeparator(sets[10]);
    ExpectCommand(sets[11], kCmdRenameKeywordSet, L"名前を変更(&N)");
}

TEST_F(TrayMenu, CurrentSetFourWithoutANameShowsItsDefaultNameAndTheRadioCheck)
{
    SetSetting(&AppSettings::CURRENT, 4);
    WritePrivateProfileStringW(L"KEYWORD_SET", L"NAME_1", L"仕事", System().SettingsFilePath);
    // An empty value is a stored name and differs from a missing key: set 3 shows only its suffix,
    // while set 4, which has no key, gets the default name.
    WritePrivateProfileStringW(L"KEYWORD_SET", L"NAME_3", L"", System().SettingsFilePath);
    BuiltMenu menu;
    const std::vector<MenuItem> keywords = menu.submenu(kKeywordMenu);
    ASSERT_EQ(8u, keywords.size());
    EXPECT_EQ(L"キーワードセット_4(&S)", keywords[2].text);
    const std::vector<MenuItem> sets = ItemsOf(keywords[2].submenu);
    ASSERT_EQ(12u, sets.size());
    EXPECT_EQ(L"仕事(&1)", sets[1].text);
    EXPECT_EQ(L"(&3)", sets[3].text) << "an empty name stays empty";
    for (int n = 0; n < 10; ++n) {
        // The mark follows CURRENT, so set 0 must have lost it.
        EXPECT_EQ(n == 4, (sets[n].state & MFS_CHECKED) != 0) << n;
    }
    EXPECT_NE(0u, sets[4].type & MFT_RADIOCHECK);
}

TEST_F(TrayMenu, NamedCurrentSetCaptionsItsSubmenu)
{
    SetSetting(&AppSettings::CURRENT, 9);
    WritePrivateProfileStringW(L"KEYWORD_SET", L"NAME_9", L"ゲーム&動画", System().SettingsFilePath);
    BuiltMenu menu;
    EXPECT_EQ(L"ゲーム&動画(&S)", menu.submenu(kKeywordMenu)[2].text) << "a set name's & is not doubled";
}

TEST_F(TrayMenu, LongSetNameShowsAsItsFirst507Characters)
{
    SetSetting(&AppSettings::CURRENT, 2);
    // Well over the limit: 507 characters and the four of "(&S)" make 511, or 512 with the
    // terminating null.
    const std::wstring name(600, L'名');
    WritePrivateProfileStringW(L"KEYWORD_SET", L"NAME_2", name.c_str(), System().SettingsFilePath);
    BuiltMenu menu;
    const std::vector<MenuItem> keywords = menu.submenu(kKeywordMenu);
    EXPECT_EQ(name.substr(0, 507) + L"(&S)", keywords[2].text);
    // The same cut applies to the entry in the list, whose suffix is also four characters long.
    EXPECT_EQ(name.substr(0, 507) + L"(&2)", ItemsOf(keywords[2].submenu)[2].text);
}

// The ids and checked lists run in parallel, one entry for each menu item, and must have the same
// length.
struct SettingsCase {
    int windows10OrLater;
    AppSettings settings;
    std::vector<UINT> ids;
    std::vector<bool> checked;
};

class TraySettingsMenu : public TrayMenu, public testing::WithParamInterface<NamedCase<SettingsCase>> {};

// The settings submenu's items, in their order.
const std::vector<UINT> kSettingsBeforeWindows10 = {kCmdToggleNoTitle,         kCmdToggleApplyAtStartup,
                                                    kCmdToggleAutoApply,       kCmdTogglePinHotkey,
                                                    kCmdToggleLiftHotkey,      kCmdToggleMultipleStartup,
                                                    kCmdToggleStartupShortcut};
// Differs from the list above by one item, the virtual desktop option, which stands between the
// hotkeys and the multiple startup option.
const std::vector<UINT> kSettingsOnWindows10 = {kCmdToggleNoTitle,         kCmdToggleApplyAtStartup, kCmdToggleAutoApply,
                                                kCmdTogglePinHotkey,       kCmdToggleLiftHotkey,     kCmdToggleVirtualDesktop,
                                                kCmdToggleMultipleStartup, kCmdToggleStartupShortcut};

TEST_P(TraySettingsMenu, ListsTheOptionsWithTheirCheckMarks)
{
    const SettingsCase& c = GetParam();
    SetWindows10OrLater(c.windows10OrLater);
    UseSettings(c.settings);
    BuiltMenu menu;
    const std::vector<MenuItem> items = menu.submenu(kSettingsMenu);
    // Fatal on purpose: the loop below indexes ids and checked by the item's position, so the
    // lengths have to agree.
    ASSERT_EQ(c.ids, IdsOf(items));
    for (size_t i = 0; i < items.size(); ++i) {
        std::wstring text;
        // The expected text is chosen by id and not by position, so that one loop serves both
        // lists. The startup shortcut is the item left for the default.
        switch (items[i].id) {
        case kCmdToggleNoTitle: text = L"タイトルが無いウィンドウを除外(&T)"; break;
        case kCmdToggleApplyAtStartup: text = L"起動時にキーワードを適用(&K)"; break;
        case kCmdToggleVirtualDesktop: text = L"仮想デスクトップに対応(&V)"; break;
        case kCmdToggleMultipleStartup: text = L"多重起動を禁止する(&M)"; break;
        case kCmdToggleAutoApply: text = L"新しいウィンドウにもキーワードを自動適用する"; break;
        case kCmdTogglePinHotkey: text = L"Ctrl+Alt+D でマウスの下のウィンドウを固定/解除する"; break;
        case kCmdToggleLiftHotkey: text = L"Ctrl+Alt+F でマウスの下の固定ウィンドウを前面に出す"; break;
        default: text = L"本ソフトをスタートアップに登録する(&S)"; break;
        }
        ExpectCommand(items[i], c.ids[i], text, c.checked[i]);
    }
}

// The eight numbers follow the fields of AppSettings and not the menu: in the last case the third
// number is 1, yet the sixth item is checked. The startup shortcut stays unchecked in each case,
// whatever the numbers are. Before Windows 10 a set virtual desktop option adds no item.
const NamedCase<SettingsCase> kSettingsCases[] = {
    {"BeforeWindows10AllOff",
     {0, {0, 0, 0, 0, 0, 0, 0, 0}, kSettingsBeforeWindows10, {false, false, false, false, false, false, false}}},
    // PIN_HOTKEY and LIFT_HOTKEY alone check nothing: only a key actually held does.
    {"BeforeWindows10AllOn",
     {0, {1, 1, 1, 1, 0, 1, 1, 1}, kSettingsBeforeWindows10, {true, true, true, false, false, true, false}}},
    {"Windows10AllOff",
     {1, {0, 0, 0, 0, 0, 0, 0, 0}, kSettingsOnWindows10, {false, false, false, false, false, false, false, false}}},
    {"Windows10AnyNonzeroIsOn",
     {1, {-1, 2, 7, 1, 0, 3, 0, 5}, kSettingsOnWindows10, {true, true, true, false, false, true, true, false}}},
    {"Windows10OnlyVirtualDesktop",
     {1, {0, 0, 1, 0, 0, 0, 0, 0}, kSettingsOnWindows10, {false, false, false, false, false, true, false, false}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TraySettingsMenu, testing::ValuesIn(kSettingsCases), CaseName());

// One hotkey option: the command that toggles it, the function that tells whether the key is held,
// and the setting that stores the choice as 1 or 0.
struct HotkeyMenuCase {
    UINT command;
    bool (*held)();
    int AppSettings::*key;
};

class TrayHotkeyMenu : public TrayMenu, public testing::WithParamInterface<NamedCase<HotkeyMenuCase>> {};

TEST_P(TrayHotkeyMenu, ItemIsCheckedExactlyWhileTheKeyIsHeld)
{
    const HotkeyMenuCase& c = GetParam();
    TestMainWindow main;
    // Builds a new menu on each call, since the mark is fixed when the menu is built. A missing
    // item is reported as a failure, so it cannot pass for an unchecked one.
    auto hotkeyChecked = [&] {
        BuiltMenu menu;
        for (const MenuItem& item : menu.submenu(kSettingsMenu)) {
            if (item.id == c.command) {
                return (item.state & MFS_CHECKED) != 0;
            }
        }
        ADD_FAILURE() << "no hotkey item";
        return false;
    };
    EXPECT_FALSE(hotkeyChecked());
    // The command is a toggle: this first dispatch takes the key and stores 1, and the same
    // dispatch below lets it go and stores 0.
    DispatchCommand(main.window(), c.command);
    ASSERT_TRUE(c.held());
    EXPECT_EQ(1, System().Settings.*c.key);
    EXPECT_TRUE(hotkeyChecked());
    DispatchCommand(main.window(), c.command);
    EXPECT_FALSE(c.held());
    EXPECT_EQ(0, System().Settings.*c.key);
    EXPECT_FALSE(hotkeyChecked());
}

const NamedCase<HotkeyMenuCase> kHotkeyOptions[] = {
    {"PinHotkey", {kCmdTogglePinHotkey, PinHotkeyHeld, &AppSettings::PIN_HOTKEY}},
    {"LiftHotkey", {kCmdToggleLiftHotkey, LiftHotkeyHeld, &AppSettings::LIFT_HOTKEY}},
};

INSTANTIATE_TEST_SUITE_P(Keys, TrayHotkeyMenu, testing::ValuesIn(kHotkeyOptions), CaseName());

TEST_F(TrayMenu, CandidatesAreListedWithTheirLabelsInListOrder)
{
    ForeignWindowHost host;
    ASSERT_TRUE(host.running());
    HWND first = host.Create(L"候補ウィンドウ");
    HWND second = host.Create(L"R&D 報告", L"LowpaneOtherClass");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Has to follow the creation of both windows, or they would not be listed. The loop then reads
    // the same candidate list that the items were numbered from.
    BuiltMenu menu;
    const std::vector<MenuItem> items = menu.submenu(kRegisterMenu);
    ASSERT_EQ(static_cast<size_t>(Candidates().count), items.size());
    int firstAt = -1, secondAt = -1;
    for (int i = 0; i < Candidates().count; ++i) {
        const CandidateWindow& candidate = Candidates().candidates[i];
        wchar_t label[kWindowLabelCapacity] = {};
        FormatWindowLabel(candidate.title, candidate.className, label, kWindowLabelCapacity);
        // Other windows of the desktop may be listed too, so each item is compared with the
        // candidate at its own index, and the two created here are found by handle.
        ExpectCommand(items[i], kCmdCandidateBase + i, label);
        if (candidate.handle == first) firstAt = i;
        if (candidate.handle == second) secondAt = i;
    }
    ASSERT_GE(firstAt, 0);
    ASSERT_GE(secondAt, 0);
    EXPECT_EQ(L"候補ウィンドウ（LowpaneForeignWindow）", items[firstAt].text);
    // The & is kept as it is, so the character after it is underlined.
    EXPECT_EQ(L"R&D 報告（LowpaneOtherClass）", items[secondAt].text);
}

TEST_F(TrayMenu, ClosedRegisteredWindowsAreDroppedAndTheOthersNumberedAfterThePass)
{
    ForeignWindowHost host;
    ASSERT_TRUE(host.running());
    std::vector<HWND> windows;
    for (const wchar_t* title : {L"窓A", L"窓B", L"窓C", L"窓D"}) {
        windows.push_back(host.Create(title));
        ASSERT_NE(nullptr, windows.back());
    }
    FillRegisteredTable(windows, kRegisteredWindowGrowth);
    // The names a to d follow the order of the table and not of creation, because handle values
    // are chosen by the system and need not ascend.
    std::vector<HWND> sorted(4);
    std::transform(RegisteredWindows().entries, RegisteredWindows().entries + 4, sorted.begin(),
                   [](const RegisteredWindow& entry) { return entry.handle; });
    const HWND a = sorted[0], b = sorted[1], c = sorted[2], d = sorted[3];
    // The first and third entries go, so b and d have to move from indexes 1 and 3 to 0 and 1.
    host.Destroy(a);
    host.Destroy(c);
    // The windows belong to another process, so the test waits until they are really gone before
    // the menu is built.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(a) && !IsWindow(c); }));
    // The label shows the title of this moment.
    host.SetTitle(d, L"窓D（改名後）");

    const unsigned capacity = kRegisteredWindowGrowth;
    {
        BuiltMenu menu;
        const std::vector<MenuItem> release = menu.submenu(kReleaseMenu);
        const std::vector<MenuItem> minimize = menu.submenu(kMinimizeMenu);
        ASSERT_EQ(2u, release.size());
        ASSERT_EQ(2u, minimize.size());
        ExpectCommand(release[0], kCmdRegisteredBase, LabelOf(b));
        ExpectCommand(release[1], kCmdRegisteredBase + 1, LabelOf(d));
        // The minimize items are offset by the capacity and not by the count. With a capacity of
        // 512, b is released by base + 0 and minimized by base + 512, although only two entries
        // are left.
        ExpectCommand(minimize[0], kCmdRegisteredBase + capacity, LabelOf(b));
        ExpectCommand(minimize[1], kCmdRegisteredBase + capacity + 1, LabelOf(d));
        EXPECT_EQ(L"窓D（改名後）（LowpaneForeignWindow）", release[1].text);
    }
    // Building the menu already dropped the closed windows from the table; no command has run yet.
    ASSERT_EQ(2, RegisteredWindows().count);

    // Choosing D's release item releases D.
    DispatchCommand(nullptr, kCmdRegisteredBase + 1);
    // Had the ids been given out before the closed windows were dropped, index 1 would not mean d.
    // That b remains shows that the item and the table agree.
    ASSERT_EQ(1, RegisteredWindows().count);
    EXPECT_EQ(b, RegisteredWindows().entries[0].handle);
}

TEST_F(TrayMenu, SixHundredRegisteredWindowsPutMinimizeItemsAfterACapacityOf1024)
{
    std::vector<HWND> windows;
    for (int i = 0; i < 600; ++i) {
        windows.push_back(CreatePlainWindow(L"窓" + std::to_wstring(i)));
        ASSERT_NE(nullptr, windows.back());
    }
    // 600 entries do not fit into one growth step of 512, so the capacity has to be 1024.
    FillRegisteredTable(windows, 2 * kRegisteredWindowGrowth);
    {
        BuiltMenu menu;
        const std::vector<MenuItem> release = menu.submenu(kReleaseMenu);
        const std::vector<MenuItem> minimize = menu.submenu(kMinimizeMenu);
        ASSERT_EQ(600u, release.size());
        ASSERT_EQ(600u, minimize.size());
        EXPECT_EQ(kCmdRegisteredBase, release.front().id);
        EXPECT_EQ(kCmdRegisteredBase + 599, release.back().id);
        // Release ids end at base + 599 and minimize ids run from base + 1024 to base + 1623. The
        // two ranges cannot meet, since the count never exceeds the capacity.
        EXPECT_EQ(kCmdRegisteredBase + 1024, minimize.front().id);
        EXPECT_EQ(kCmdRegisteredBase + 1024 + 599, minimize.back().id);
        EXPECT_EQ(LabelOf(RegisteredWindows().entries[0].handle), minimize.front().text);
    }
    // Table entries are handed back before the windows go.
    ResetAppState();
    for (HWND window : windows) {
        DestroyWindow(window);
    }
}

// The menu runs in this thread's message loop; keys reach it through the
// queue as the user's would.
namespace {

// Filled by CountingMainProc in order of arrival. It outlives a test, so each test that shows the
// menu clears it first.
std::vector<UINT> g_commands;

// Notes the command id, which is the low word of wParam, and carries nothing out, so choosing the
// exit item does not end the test process.
LRESULT CALLBACK CountingMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        g_commands.push_back(LOWORD(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateCountingMainWindow()
{
    static ATOM atom = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = CountingMainProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"LowpaneCountingMain";
        return RegisterClassW(&windowClass);
    }();
    (void)atom;
    return CreateWindowExW(0, L"LowpaneCountingMain", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// What to do once the menu is visible, set before the menu is shown. It is a plain function
// pointer, so the lambdas given to it cannot capture anything.
void (*g_menuAction)(HWND menuWindow) = nullptr;
bool g_sawMenu = false;

// Runs from the menu's own message loop, which dispatches timer messages while ShowTrayMenu is
// still blocked. Until a visible window of the menu class "#32768" exists it returns and waits for
// the next tick.
void CALLBACK DriveMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    if (!menuWindow || !IsWindowVisible(menuWindow)) {
        return;
    }
    // Stopped before the action, so that a later tick cannot send the keys a second time.
    KillTimer(nullptr, timer);
    g_sawMenu = true;
    g_menuAction(menuWindow);
}

// The lParam values are those of a real key press: a repeat count of 1, and for the release also
// bits 30 and 31, which say that the key was down and is now going up.
void PostKey(HWND window, UINT key)
{
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

}  // namespace

TEST_F(TrayMenu, ChosenCommandIsCarriedOutOnceBeforeTheMenuCallReturns)
{
    g_commands.clear();
    g_sawMenu = false;
    HWND main = CreateCountingMainWindow();
    g_menuAction = [](HWND menuWindow) {
        // Up from no selection is the last item, "終了(&X)".
        PostKey(menuWindow, VK_UP);
        PostKey(menuWindow, VK_RETURN);
    };
    // Has to be set before ShowTrayMenu, which does not return until the menu closes. Without a
    // window the system picks the timer id, so the returned value is needed to stop it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, DriveMenu);
    ShowTrayMenu(main);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_sawMenu);
    // Compared before any further message is pumped, so a command merely left in the queue would
    // be missing here.
    EXPECT_EQ(std::vector<UINT>{kCmdExit}, g_commands) << "carried out inside ShowTrayMenu";
    // Gives a second, posted copy of the command the chance to arrive and be counted.
    PumpMessagesFor(300);
    EXPECT_EQ(std::vector<UINT>{kCmdExit}, g_commands) << "and only once";
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    EXPECT_FALSE(menuWindow && IsWindowVisible(menuWindow)) << "the menu is closed";
    DestroyWindow(main);
}

TEST_F(TrayMenu, QuitMessageTakenAfterTheMenuStillEndsTheLoop)
{
    g_commands.clear();
    g_sawMenu = false;
    HWND main = CreateCountingMainWindow();
    g_menuAction = [](HWND menuWindow) {
        // Posted while the menu's loop is running, so the quit request has to outlast that loop
        // and reach the one below with its code 7.
        PostQuitMessage(7);
        PostKey(menuWindow, VK_ESCAPE);
        PostKey(menuWindow, VK_ESCAPE);
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, DriveMenu);
    ShowTrayMenu(main);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_sawMenu);
    // What the program's message loop would see next.
    bool quit = false;
    WPARAM code = 0;
    const DWORD start = GetTickCount();
    // The limit of two seconds turns a lost quit message into a failed check instead of an endless
    // loop.
    while (!quit && GetTickCount() - start < 2000) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                code = message.wParam;
                // Leaves only the inner loop; the quit flag then ends the outer one.
                break;
            }
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(7u, code);
    // The menu was left with Escape, so no command may have been sent.
    EXPECT_TRUE(g_commands.empty());
    DestroyWindow(main);
}
