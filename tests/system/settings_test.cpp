/*
 * Checks how the program's settings travel between memory and an INI file, and how the folder that
 * holds the file is found. Most tests point the shared System() state at a scratch folder, plant a
 * file or leave it absent, run ReadSettings or SaveSettings, then look at both the in-memory
 * values and the stored text. The stored side is read through the Windows profile calls or as raw
 * bytes, so a mistake shared by the reading and saving code would still show. The last part feeds
 * module paths with chosen lengths to the folder lookup, then confirms the Windows behaviour those
 * cases depend on. Because System() outlives each test, a test has to set its folder before it
 * uses SettingsFilePath.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "support/dialog_watcher.h"
#include "support/named_case.h"
#include "support/test_support.h"
#include "system/settings.h"

namespace {

// The file's text as UTF-8, whether it is UTF-16LE (a new file) or 8-bit.
std::string SettingsFileText()
{
    const std::string bytes = ReadFileBytes(System().SettingsFilePath);
    // The two bytes are the UTF-16LE byte order mark. The length 2 matters: a shorter file
    // compares unequal and is returned as it is.
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
        std::wstring text;
        // Starts after the mark and takes the low byte first, so 5B 00 becomes '['. The casts to
        // unsigned char stop bytes of 0x80 and above from being sign-extended into the other half.
        // An odd last byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        return Utf8(text);
    }
    return bytes;
}

// The default of -12345 tells a missing key from a stored 0, so expecting 0 also proves that the
// key exists. The profile call returns an unsigned value, and the cast brings a stored -2 back as
// -2.
int StoredInt(const wchar_t* section, const wchar_t* key)
{
    return static_cast<int>(GetPrivateProfileIntW(section, key, -12345, System().SettingsFilePath));
}

}  // namespace

TEST(Settings, DefaultsWithoutFile)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path());
    // Seven is no field's default, so a field that ReadSettings left untouched would fail below.
    UseSettings(AppSettings{7, 7, 7, 7, 7, 7, 7, 7});
    ReadSettings();
    EXPECT_EQ(0, System().Settings.NO_TITLE);
    EXPECT_EQ(0, System().Settings.APPLY_AT_STARTUP);
    EXPECT_EQ(0, System().Settings.VIRTUAL_DESKTOP);
    // The one default that is not 0.
    EXPECT_EQ(1, System().Settings.MULTIPLE_STARTUP);
    EXPECT_EQ(0, System().Settings.CURRENT);
    EXPECT_EQ(0, System().Settings.AUTO_APPLY);
    EXPECT_EQ(0, System().Settings.PIN_HOTKEY);
    EXPECT_EQ(0, System().Settings.LIFT_HOTKEY);
    // Reading writes nothing.
    EXPECT_FALSE(FileExists(System().SettingsFilePath));
}

struct CurrentCase {
    const char* stored;
    int loaded;
};

class SettingsCurrentValues : public testing::TestWithParam<CurrentCase> {};

TEST_P(SettingsCurrentValues, OutOfRangeSetLoadsAsZero)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path());
    ASSERT_TRUE(WriteFileBytes(System().SettingsFilePath, std::string("[KEYWORD_SET]\r\nCURRENT=") + GetParam().stored +
                                                           "\r\n"));
    ReadSettings();
    EXPECT_EQ(GetParam().loaded, System().Settings.CURRENT);
}

// The accepted range is 0 to 9: 9 and 10 test its upper edge, -1 its lower one. An out-of-range
// value becomes 0 rather than the nearest bound, so 12 does not load as 9. Text without digits
// already reads as 0.
INSTANTIATE_TEST_SUITE_P(Values, SettingsCurrentValues,
                         testing::Values(CurrentCase{"0", 0}, CurrentCase{"9", 9}, CurrentCase{"3", 3},
                                         CurrentCase{"10", 0}, CurrentCase{"12", 0}, CurrentCase{"-1", 0},
                                         CurrentCase{"abc", 0}));

TEST(Settings, FlagsKeepTheirValueAndAnyNonzeroIsOn)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path());
    ASSERT_TRUE(WriteFileBytes(System().SettingsFilePath,
                               "[OPTION]\r\nNO_TITLE=5\r\nAPPLY_AT_STARTUP=-2\r\nMULTIPLE_STARTUP=0\r\n"
                               "AUTO_APPLY=1\r\nPIN_HOTKEY=3\r\nLIFT_HOTKEY=4\r\n"));
    ReadSettings();
    // Flags are not reduced to 0 or 1 on loading: 5 stays 5 and -2 stays -2.
    EXPECT_EQ(5, System().Settings.NO_TITLE);
    EXPECT_EQ(-2, System().Settings.APPLY_AT_STARTUP);
    EXPECT_EQ(0, System().Settings.MULTIPLE_STARTUP);
    EXPECT_EQ(1, System().Settings.AUTO_APPLY);
    EXPECT_EQ(3, System().Settings.PIN_HOTKEY);
    EXPECT_EQ(4, System().Settings.LIFT_HOTKEY);

    // Saving writes back exactly what is in memory, minus sign included.
    SetSetting(&AppSettings::NO_TITLE, 0);
    SaveSettings();
    EXPECT_EQ(0, StoredInt(L"OPTION", L"NO_TITLE"));
    EXPECT_EQ(-2, StoredInt(L"OPTION", L"APPLY_AT_STARTUP"));
    EXPECT_EQ(1, StoredInt(L"OPTION", L"AUTO_APPLY"));
    EXPECT_EQ(3, StoredInt(L"OPTION", L"PIN_HOTKEY"));
    EXPECT_EQ(4, StoredInt(L"OPTION", L"LIFT_HOTKEY"));
}

TEST(Settings, NewFileHoldsTheKeysInOrder)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path());
    // The values follow the field order of AppSettings, where CURRENT is fifth (the 3), while the
    // file puts it last under its own section.
    UseSettings(AppSettings{1, 0, 1, 1, 3, 1, 0, 1});
    SaveSettings();
    const std::string text = SettingsFileText();
    size_t positions[] = {text.find("[OPTION]"),         text.find("NO_TITLE=1"),
                          text.find("APPLY_AT_STARTUP=0"), text.find("VIRTUAL_DESKTOP=1"),
                          text.find("MULTIPLE_STARTUP=1"), text.find("AUTO_APPLY=1"),
                          text.find("PIN_HOTKEY=0"),       text.find("LIFT_HOTKEY=1"),
                          text.find("[KEYWORD_SET]"),
                          text.find("CURRENT=3")};
    for (size_t i = 0; i < sizeof positions / sizeof positions[0]; ++i) {
        // This has to come before the order check: npos is the largest size_t, so a missing last
        // key would otherwise count as being in order.
        ASSERT_NE(std::string::npos, positions[i]) << text;
        if (i > 0) {
            EXPECT_LT(positions[i - 1], positions[i]) << text;
        }
    }
}

TEST(Settings, SaveKeepsOtherKeysOfTheFile)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path());
    ASSERT_TRUE(WriteFileBytes(System().SettingsFilePath,
                               "[KEYWORD_SET]\r\nNAME_2=work\r\nCURRENT=2\r\n[OTHERS]\r\nDOTNET_NOTIFICATION=0\r\n"));
    ReadSettings();
    // Changing CURRENT from 2 to 5 proves that the save reached the file, so the surviving keys
    // are not just those of an untouched file.
    SetSetting(&AppSettings::CURRENT, 5);
    SaveSettings();
    wchar_t name[64] = {};
    GetPrivateProfileStringW(L"KEYWORD_SET", L"NAME_2", L"", name, 64, System().SettingsFilePath);
    EXPECT_STREQ(L"work", name);
    EXPECT_EQ(0, StoredInt(L"OTHERS", L"DOTNET_NOTIFICATION"));
    EXPECT_EQ(5, StoredInt(L"KEYWORD_SET", L"CURRENT"));
}

TEST(Settings, UnwritableFileShowsOneBoxPerSaveWithThePath)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path());
    // A folder where the file should be: the write fails for real, even as root.
    ASSERT_TRUE(CreateDirectoryW(System().SettingsFilePath, nullptr));

    UseSettings(AppSettings{1, 1, 0, 1, 4, 0, 0, 0});
    // The watcher must exist before the first save, since a message box holds up the calling
    // thread until it is answered.
    DialogWatcher watcher(IDOK);
    SaveSettings();
    SaveSettings();

    std::vector<SeenDialog> boxes = watcher.seen();
    // One box per save: not one for each value that failed, and not silence after the first
    // failure.
    ASSERT_EQ(2u, boxes.size());
    const std::wstring expected = std::wstring(L"設定ファイルの書き込みに失敗しました\n\n") + System().SettingsFilePath;
    for (const SeenDialog& box : boxes) {
        EXPECT_EQ(L"エラー", box.caption);
        EXPECT_EQ(expected, box.text) << Utf8(box.text);
    }
    // The new values stay in memory.
    EXPECT_EQ(1, System().Settings.NO_TITLE);
    EXPECT_EQ(4, System().Settings.CURRENT);
}

TEST(Settings, ProgramDirectoryIsTheExecutablesFolder)
{
    ASSERT_TRUE(FindProgramDirectory());
    EXPECT_EQ(BinaryFolder(), std::wstring(System().ProgramDirectory));
}

TEST(Settings, LoadSettingsNamesTheFileAfterTheUser)
{
    // No scratch folder is set here, so the expected path has to come from the running
    // executable's own folder.
    EXPECT_TRUE(LoadSettings());
    wchar_t user[128] = {};
    DWORD size = 128;
    GetUserNameW(user, &size);
    EXPECT_EQ(BinaryFolder() + user + L"_lowpane.ini", std::wstring(System().SettingsFilePath));
}

TEST(Settings, NewFileKeepsNamesOutsideTheAnsiCodePage)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path());
    // The profile calls create a new file in the ANSI code page unless it already starts with a
    // UTF-16 mark, so the mark has to be there before any key is written.
    SaveSettings();
    const std::string bytes = ReadFileBytes(System().SettingsFilePath);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(0xFF, static_cast<unsigned char>(bytes[0]));
    EXPECT_EQ(0xFE, static_cast<unsigned char>(bytes[1]));

    // A set name in Japanese and beyond any one code page comes back whole.
    const wchar_t* name = L"仕事用セット ☃ 한국어";
    ASSERT_TRUE(WritePrivateProfileStringW(L"KEYWORD_SET", L"NAME_1", name, System().SettingsFilePath));
    wchar_t read[128] = {};
    GetPrivateProfileStringW(L"KEYWORD_SET", L"NAME_1", L"", read, 128, System().SettingsFilePath);
    EXPECT_STREQ(name, read);
    EXPECT_EQ(0, StoredInt(L"KEYWORD_SET", L"CURRENT"));
}

TEST(Settings, AnExistingFileKeepsItsEncoding)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path());
    ASSERT_TRUE(WriteFileBytes(System().SettingsFilePath, "[OPTION]\r\nNO_TITLE=1\r\n"));
    ReadSettings();
    SaveSettings();
    const std::string bytes = ReadFileBytes(System().SettingsFilePath);
    ASSERT_FALSE(bytes.empty());
    // A first byte of '[' shows that saving neither put a mark in front nor converted the 8-bit
    // file.
    EXPECT_EQ('[', bytes[0]);
    EXPECT_EQ(1, StoredInt(L"OPTION", L"NO_TITLE"));
}

namespace {

// One answer of GetModuleFileNameW, given as data so that no such folder need exist. A copied
// count equal to capacity means the path was cut.
struct ModulePathCase {
    std::wstring path;
    DWORD copied;        // what GetModuleFileNameW returned
    DWORD capacity;
    bool used;
    std::wstring directory;  // when used
};

// C:\ddd...\ with `folderLength` characters in all, then the file name.
std::wstring PathWithFolderOf(size_t folderLength, const std::wstring& fileName)
{
    // The 4 stands for "C:\" and the closing backslash: a length of 249 gives 245 letters. A
    // folderLength below 4 would wrap around, as size_t is unsigned.
    return L"C:\\" + std::wstring(folderLength - 4, L'd') + L"\\" + fileName;
}

}  // namespace

class ProgramDirectoryFromModulePaths : public testing::TestWithParam<NamedCase<ModulePathCase>> {};

TEST_P(ProgramDirectoryFromModulePaths, OnlyAWholePathWithAFittingFolderIsUsed)
{
    const ModulePathCase& c = GetParam();
    // A recognisable old value, so that a refusal that still wrote to the folder would be noticed.
    UseProgramFolder(L"before", L"");
    const bool found = ProgramDirectoryFromModulePath(c.path.c_str(), c.copied, c.capacity);
    EXPECT_EQ(c.used, found);
    // A refused path leaves the folder as it was.
    EXPECT_EQ(c.used ? c.directory : std::wstring(L"before"), std::wstring(System().ProgramDirectory));
}

// A path of 261 characters or more comes back cut to 260 with the whole
// buffer of 261 reported: the cut can fall inside a folder name, as here.
const NamedCase<ModulePathCase> kModulePathCases[] = {
    {"Plain", {L"D:\\Apps\\lowpane.exe", 20, 261, true, L"D:\\Apps\\"}},
    {"NetworkShare", {L"\\\\server\\tools\\lowpane.exe", 25, 261, true, L"\\\\server\\tools\\"}},
    {"LongestThatFits", {PathWithFolderOf(249, L"lowpane.exe"), 260, 261, true, PathWithFolderOf(249, L"")}},
    {"CutInsideTheFolderName", {(L"C:\\Tools\\" + std::wstring(250, L'x')).substr(0, 260), 261, 261, false, L""}},
    {"CutInsideTheFileName", {PathWithFolderOf(256, L"lowp"), 261, 261, false, L""}},
    {"NothingRead", {L"", 0, 261, false, L""}},
    {"FolderTooLongForItsBuffer", {PathWithFolderOf(259, L"l"), 260, 261, false, L""}},
    {"NoFolderAtAll", {L"lowpane.exe", 11, 261, false, L""}},
};

// LongestThatFits is 249 + 11 = 260 characters, below the capacity of 261, so it counts as whole.
// FolderTooLongForItsBuffer also reports 260 but is refused for its 259-character folder. In
// CutInsideTheFolderName the last backslash follows Tools, so cutting there would give C:\Tools\,
// a plausible but wrong folder; only the count of 261 reveals it.
INSTANTIATE_TEST_SUITE_P(Paths, ProgramDirectoryFromModulePaths, testing::ValuesIn(kModulePathCases), CaseName());

TEST(Settings, ACutModulePathIsReportedAsTheWholeBuffer)
{
    // What the check above relies on: the call fills the buffer it was
    // given and says so.
    wchar_t path[8] = {};
    // Clears any earlier error, so the code checked below must come from this call.
    SetLastError(0);
    // The 8 counts the terminating null: seven characters of the path fit. A whole path would
    // report less than the capacity.
    EXPECT_EQ(8u, GetModuleFileNameW(nullptr, path, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}
