/*
 * Checks the shortcut that starts the program at logon: where it is placed, what it contains, and
 * how the toggle and the tray menu follow it. The file itself is the state, so the tests toggle,
 * then look at the folder, load the shortcut through COM or build the menu again. They work in the
 * user's Startup folder, which is why the fixture clears the shortcut before and after each test.
 * The last tests redirect that folder through the registry to try paths at the limit of length.
 */
#include <gtest/gtest.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/tray_menu.h"
#include "support/test_support.h"
#include "system/handles.h"
#include "system/startup_shortcut.h"

namespace {

// Asked anew on every call, so it follows a redirection made during a test. The result has no
// trailing backslash and is empty if the call fails.
std::wstring StartupFolder()
{
    wchar_t folder[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, folder, CSIDL_STARTUP, FALSE);
    return folder;
}

std::wstring ExpectedShortcut()
{
    return StartupFolder() + L"\\Lowpane.lnk";
}

std::wstring ThisExecutable()
{
    wchar_t path[1024] = {};
    GetModuleFileNameW(nullptr, path, 1024);
    return path;
}

// The starting values for icon index and hotkey differ from the zeros the tests expect, so a
// property that was never read cannot pass as correct.
struct ShortcutProperties {
    bool loaded = false;
    std::wstring target, arguments, workingDirectory, iconPath, description;
    int iconIndex = -1;
    WORD hotkey = 0xFFFF;
};

ShortcutProperties ReadShortcut(const std::wstring& path)
{
    ShortcutProperties properties;
    CoInitialize(nullptr);
    {
        // The inner scope releases both interfaces before CoUninitialize runs. Releasing them
        // afterwards would call into COM after it has been shut down.
        ComPtr<IShellLinkW> link;
        ComPtr<IPersistFile> file;
        // Properties are read only if all three steps succeed. Otherwise the record goes back with
        // loaded still false, which callers should check first.
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put())) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put())) &&
            SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
            properties.loaded = true;
            wchar_t text[1024] = {};
            link->GetPath(text, 1024, nullptr, 0);
            properties.target = text;
            // The buffer is shared by all the text properties. Emptying it before each call keeps
            // a failed call from passing on the text of the one before.
            text[0] = L'\0';
            link->GetArguments(text, 1024);
            properties.arguments = text;
            text[0] = L'\0';
            link->GetWorkingDirectory(text, 1024);
            properties.workingDirectory = text;
            text[0] = L'\0';
            link->GetIconLocation(text, 1024, &properties.iconIndex);
            properties.iconPath = text;
            text[0] = L'\0';
            link->GetDescription(text, 1024);
            properties.description = text;
            link->GetHotkey(&properties.hotkey);
        }
    }
    CoUninitialize();
    return properties;
}

// The show command as written: Wine's loader reports SW_SHOW as 1.
unsigned ShowCommandInFile(const std::wstring& path)
{
    const std::string text = ReadFileBytes(path);
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    // The field ends at offset 0x3F, so a file under 0x40 bytes is too short. The value returned
    // then matches no show command.
    if (bytes.size() < 0x40) {
        return 0xFFFFFFFFu;
    }
    // Four bytes, lowest first: 05 00 00 00 gives 5, which is SW_SHOW. The last byte is made
    // unsigned before the shift by 24, because a set top bit would not fit a signed int.
    return bytes[0x3C] | (bytes[0x3D] << 8) | (bytes[0x3E] << 16) | (static_cast<unsigned>(bytes[0x3F]) << 24);
}

// A new menu is built for every call, so the answer reflects the file as it is now and not an
// older menu.
bool MenuShowsShortcutChecked()
{
    HMENU menu = BuildTrayMenu();
    const UINT state = GetMenuState(menu, kCmdToggleStartupShortcut, MF_BYCOMMAND);
    DestroyMenu(menu);
    // GetMenuState returns 0xFFFFFFFF for an unknown item. That value has the MF_CHECKED bit set,
    // so without the first test a missing item would look checked.
    return state != 0xFFFFFFFFu && (state & MF_CHECKED) != 0;
}

class StartupShortcut : public testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFolder(folder.path());
        ASSERT_FALSE(StartupFolder().empty());
        // Does nothing if the folder is there already. On a fresh profile it may be missing, and
        // the save would then fail.
        CreateDirectoryW(StartupFolder().c_str(), nullptr);
        // A shortcut left from before would turn the first toggle of a test into a deletion.
        DeleteFileW(ExpectedShortcut().c_str());
    }
    // The shortcut outlives the program; it must not outlive the test.
    void TearDown() override { DeleteFileW(ExpectedShortcut().c_str()); }

    ScratchFolder folder;
};

}  // namespace

TEST_F(StartupShortcut, PathIsLowpaneLnkInTheUsersStartupFolder)
{
    // The old content makes sure that the path was really written and not just reported as a
    // success.
    wchar_t path[MAX_PATH] = L"junk";
    ASSERT_TRUE(StartupShortcutPath(path));
    EXPECT_EQ(ExpectedShortcut(), path);
}

TEST_F(StartupShortcut, FirstToggleCreatesAShortcutToTheRunningProgram)
{
    ToggleStartupShortcut();
    ASSERT_TRUE(FileExists(ExpectedShortcut()));
    const ShortcutProperties properties = ReadShortcut(ExpectedShortcut());
    ASSERT_TRUE(properties.loaded);
    EXPECT_EQ(ThisExecutable(), properties.target);
    EXPECT_EQ(L"", properties.arguments);
    // The working folder comes from the program folder in g_app, here the scratch folder, while
    // the target is the path of the running executable. In this test the two differ, so a mix-up
    // would show.
    EXPECT_EQ(folder.path(), properties.workingDirectory);
    EXPECT_EQ(ThisExecutable(), properties.iconPath);
    EXPECT_EQ(0, properties.iconIndex);
    EXPECT_EQ(0, properties.hotkey);
    EXPECT_EQ(L"", properties.description);
    EXPECT_EQ(static_cast<unsigned>(SW_SHOW), ShowCommandInFile(ExpectedShortcut()));
}

TEST_F(StartupShortcut, ArgumentsAreWrittenWhenGiven)
{
    ASSERT_TRUE(CreateStartupShortcut(L"/apply 3"));
    EXPECT_EQ(L"/apply 3", ReadShortcut(ExpectedShortcut()).arguments);
}

TEST_F(StartupShortcut, SecondToggleDeletesIt)
{
    ToggleStartupShortcut();
    ASSERT_TRUE(FileExists(ExpectedShortcut()));
    ToggleStartupShortcut();
    EXPECT_FALSE(FileExists(ExpectedShortcut()));
}

// The toggle goes by the existence of the file and not by its content, so a damaged shortcut can
// still be switched off.
TEST_F(StartupShortcut, AFileOfThatNameThatIsNoShortcutIsDeletedToo)
{
    ASSERT_TRUE(WriteFileBytes(ExpectedShortcut(), std::string("not a shortcut")));
    ToggleStartupShortcut();
    EXPECT_FALSE(FileExists(ExpectedShortcut()));
}

TEST_F(StartupShortcut, MenuCheckMarkFollowsTheFile)
{
    EXPECT_FALSE(MenuShowsShortcutChecked());
    ToggleStartupShortcut();
    EXPECT_TRUE(MenuShowsShortcutChecked());
    // Deleted by hand: the next menu shows it unchecked.
    DeleteFileW(ExpectedShortcut().c_str());
    EXPECT_FALSE(MenuShowsShortcutChecked());
}

TEST_F(StartupShortcut, FailedSaveReportsFalseAndLeavesNoFile)
{
    // A file in place of the Startup folder makes the save fail for real
    // (as root, attributes would not stop it).
    const std::wstring startup = StartupFolder();
    // The real folder is renamed and not deleted, so whatever the user keeps in it survives the
    // test.
    const std::wstring moved = startup + L".away";
    ASSERT_TRUE(MoveFileW(startup.c_str(), moved.c_str()));
    ASSERT_TRUE(WriteFileBytes(startup, std::string("x")));
    const bool saved = CreateStartupShortcut(L"");
    // The real folder is put back before the expectations, so that the last one looks into it and
    // not at the file that took its place.
    DeleteFileW(startup.c_str());
    MoveFileW(moved.c_str(), startup.c_str());
    EXPECT_FALSE(saved);
    EXPECT_FALSE(FileExists(ExpectedShortcut()));
}

namespace {

const wchar_t kUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The user's Startup folder moved elsewhere for the life of the guard, as
// a user or a policy can move it.
class RedirectedStartupFolder {
public:
    explicit RedirectedStartupFolder(const std::wstring& folder)
    {
        HKEY key = nullptr;
        // Opens the key or creates it if the profile has none. If that fails, set() stays false
        // and the registry is unchanged.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            nullptr, &key, nullptr) != ERROR_SUCCESS) {
            return;
        }
        DWORD size = sizeof old_;
        // The type is saved along with the bytes, because this value is often stored with
        // variables to expand and would stop working if it came back as plain text.
        hadOld_ = RegQueryValueExW(key, L"Startup", nullptr, &oldType_, reinterpret_cast<BYTE*>(old_), &size) ==
                  ERROR_SUCCESS;
        oldSize_ = size;
        // The size is in bytes and includes the closing null: 252 characters give 253 * 2 = 506.
        set_ = RegSetValueExW(key, L"Startup", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                              static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~RedirectedStartupFolder()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
            return;
        }
        if (hadOld_) {
            RegSetValueExW(key, L"Startup", 0, oldType_, reinterpret_cast<const BYTE*>(old_), oldSize_);
        } else {
            // There was nothing to restore, so the value is removed. Left behind, it would point
            // the user's Startup folder at a scratch folder.
            RegDeleteValueW(key, L"Startup");
        }
        RegCloseKey(key);
    }
    // Has to be asserted before anything is toggled, or the test would work on the user's real
    // Startup folder.
    bool set() const { return set_; }

private:
    bool set_ = false;
    bool hadOld_ = false;
    DWORD oldType_ = REG_SZ;
    DWORD oldSize_ = 0;
    wchar_t old_[1024] = {};
};

// A folder of exactly `length` characters (no trailing backslash) under `root`.
std::wstring MakeFolderOfLength(const std::wstring& root, size_t length)
{
    // Drops the trailing backslash, since every piece added below brings its own in front.
    std::wstring folder = root.substr(0, root.size() - 1);
    while (folder.size() < length) {
        // What is left for the name after its backslash. From 40 characters to 252 the pieces are
        // 100, 100 and 9, and the length grows to 141, 242 and 252.
        const size_t rest = length - folder.size() - 1;
        // The scratch folder's length varies with its process id and tick
        // count: a piece of 100 that left exactly one character would need
        // an empty name next, so that piece is one shorter.
        const size_t piece = rest > 100 ? (rest == 101 ? 99 : 100) : rest;
        folder += L"\\" + std::wstring(piece, L's');
        if (!CreateDirectoryW(folder.c_str(), nullptr)) {
            // The empty result fails the caller's check of the length, so no test goes on with a
            // folder that was not made.
            return L"";
        }
    }
    return folder;
}

// Returns an empty list both for an empty folder and for one that cannot be searched.
std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if (lstrcmpW(found.cFileName, L".") != 0 && lstrcmpW(found.cFileName, L"..") != 0) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace

// 252 characters of folder leave room for "\Lowpan" only: the name would
// be cut to a file the program has nothing to do with.
TEST(StartupShortcutFolder, AFolderTooLongForTheShortcutNameIsTreatedAsUnreadable)
{
    ScratchFolder scratch;
    UseProgramFolder(scratch.path());
    const std::wstring folder = MakeFolderOfLength(scratch.path(), 252);
    ASSERT_EQ(252u, folder.size());
    // Declared after the scratch folder and so destroyed before it: the registry is restored while
    // the folder it points to still exists.
    RedirectedStartupFolder redirect(folder);
    ASSERT_TRUE(redirect.set());
    // Confirms that the shell already reports the new folder, so the checks below are not made
    // against the old one.
    ASSERT_EQ(folder, StartupFolder());

    wchar_t path[MAX_PATH] = L"junk";
    EXPECT_FALSE(StartupShortcutPath(path));
    // A refused path also empties the caller's buffer, so code that ignores the result does not go
    // on with a cut or old name.
    EXPECT_EQ(L"", std::wstring(path));

    // Nothing is made under a cut name...
    ToggleStartupShortcut();
    EXPECT_TRUE(FilesIn(folder).empty());
    // ...and a file that happens to carry the cut name is neither shown
    // as the shortcut nor deleted.
    const std::wstring cutName = folder + L"\\Lowpan";
    ASSERT_TRUE(WriteFileBytes(cutName, std::string("someone else's")));
    EXPECT_FALSE(MenuShowsShortcutChecked());
    ToggleStartupShortcut();
    EXPECT_TRUE(FileExists(cutName));
    // The one file is the one written above, so the second toggle added nothing either.
    EXPECT_EQ(1u, FilesIn(folder).size());
}

TEST(StartupShortcutFolder, TheLongestFolderThatHoldsTheWholeNameIsUsed)
{
    ScratchFolder scratch;
    UseProgramFolder(scratch.path());
    // 247 + "\Lowpane.lnk" = 259 characters, the most a path may have.
    const std::wstring folder = MakeFolderOfLength(scratch.path(), 247);
    ASSERT_EQ(247u, folder.size());
    RedirectedStartupFolder redirect(folder);
    ASSERT_TRUE(redirect.set());
    ASSERT_EQ(folder, StartupFolder());

    wchar_t path[MAX_PATH] = {};
    ASSERT_TRUE(StartupShortcutPath(path));
    EXPECT_EQ(folder + L"\\Lowpane.lnk", std::wstring(path));
    // Goes through the whole cycle at the limit: the file is created under its full name, the menu
    // finds it, and the second toggle removes that same file.
    ToggleStartupShortcut();
    EXPECT_TRUE(FileExists(folder + L"\\Lowpane.lnk"));
    EXPECT_TRUE(MenuShowsShortcutChecked());
    ToggleStartupShortcut();
    EXPECT_TRUE(FilesIn(folder).empty());
}
