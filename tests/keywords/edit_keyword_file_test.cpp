/*
 * Checks that EditKeywordFile creates a missing keyword file, leaves an existing one as it is, and
 * has the shell open it in an editor. The editor is another process, so the tests find it by
 * polling the visible windows of their child processes for one whose title holds the file name.
 * When a file cannot be created, they watch for a while that no window turns up at all. Each test
 * works in its own scratch folder and ends its child processes afterwards.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "keyword_test_support.h"
#include "keywords/apply_keywords.h"
#include "keywords/keyword_sets.h"
#include "support/processes.h"

namespace {

// The editor the shell starts for a .txt file: under Wine, notepad as our child.
struct Editor {
    DWORD processId = 0;
    HWND window = nullptr;
};

// A visible window of a child process whose title names the file.
Editor FindEditorOf(const std::wstring& fileName, DWORD timeout)
{
    Editor editor;
    // The result of the wait is not needed: after a timeout the editor keeps its null window, and
    // that is what the callers check.
    WaitUntil(
        [&] {
            for (DWORD id : ChildProcessIds()) {
                for (HWND window : TopLevelWindowsOf(id, nullptr)) {
                    if (IsWindowVisible(window) && WindowText(window).find(fileName) != std::wstring::npos) {
                        editor.processId = id;
                        editor.window = window;
                        return true;
                    }
                }
            }
            return false;
        },
        timeout);
    return editor;
}

// Looks at child processes for an editor and at this process for a message box. It returns as soon
// as a window shows, so a false answer takes the full time given.
bool AnyVisibleWindowAppears(DWORD milliseconds)
{
    return WaitUntil(
        [] {
            for (DWORD id : ChildProcessIds()) {
                for (HWND window : TopLevelWindowsOf(id, nullptr)) {
                    if (IsWindowVisible(window)) {
                        return true;
                    }
                }
            }
            for (HWND window : TopLevelWindowsOf(GetCurrentProcessId(), nullptr)) {
                if (IsWindowVisible(window)) {
                    return true;
                }
            }
            return false;
        },
        milliseconds);
}

std::wstring FileNameOf(const std::wstring& path)
{
    // Without a backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the path comes
    // back whole.
    return path.substr(path.find_last_of(L'\\') + 1);
}

class EditKeywordFileTest : public ::testing::Test {
protected:
    void SetUp() override { AssociateTextFiles(); }
    // Runs before the folder member is destroyed, so no editor is left using the files when the
    // folder goes.
    void TearDown() override { EndChildProcesses(); }
    ScratchFolder folder;
};

}  // namespace

TEST_F(EditKeywordFileTest, AMissingFileIsCreatedHoldingOnlyTheMarkAndOpened)
{
    UseProgramFolder(folder.path(), L"tester");
    const KeywordKind kinds[] = {KeywordKind::Plain, KeywordKind::Wildcard, KeywordKind::Regex};
    for (KeywordKind kind : kinds) {
        const std::wstring path = CurrentKeywordFilePath(kind);
        // Shows that the file found below was made by the call and was not there before.
        ASSERT_FALSE(FileExists(path));
        EXPECT_EQ(1, EditKeywordFile(kind));
        EXPECT_EQ(Utf16LeBytes(L""), ReadFileBytes(path)) << Utf8(path);
        const Editor editor = FindEditorOf(FileNameOf(path), 20000);
        EXPECT_NE(nullptr, editor.window) << "no editor shows " << Utf8(FileNameOf(path));
        // One editor is ended before the next kind is tried, so the windows do not pile up.
        EndChildProcesses();
    }
}

TEST_F(EditKeywordFileTest, AnExistingFileIsOpenedUnchanged)
{
    UseProgramFolder(folder.path(), L"tester");
    const std::string content = Utf16LeBytes(L"メモ帳\r\nNotepad\r\n");
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Wildcard, content));
    EXPECT_EQ(1, EditKeywordFile(KeywordKind::Wildcard));
    const std::wstring path = CurrentKeywordFilePath(KeywordKind::Wildcard);
    EXPECT_NE(nullptr, FindEditorOf(FileNameOf(path), 20000).window);
    // Read while the editor is open: neither the call nor the opening may have rewritten the
    // bytes.
    EXPECT_EQ(content, ReadFileBytes(path));
}

TEST_F(EditKeywordFileTest, AFileThatCannotBeCreatedOpensNothingAndShowsNothing)
{
    ASSERT_TRUE(WriteFileBytes(folder.file(L"not-a-folder"), std::string("x")));
    // A folder with the very name that user "tester" and set 0 give the regex file, so creating
    // that file must fail although the program folder is fine.
    ASSERT_TRUE(CreateDirectoryW(folder.file(L"tester_0_keyword_re.txt").c_str(), nullptr));
    struct Case {
        const char* name;
        std::wstring programFolder;
        KeywordKind kind;
    } cases[] = {
        {"missing program folder", folder.file(L"missing\\"), KeywordKind::Plain},
        {"a file where the folder should be", folder.file(L"not-a-folder\\"), KeywordKind::Wildcard},
        {"a folder where the file should be", folder.path(), KeywordKind::Regex},
    };
    for (const Case& c : cases) {
        UseProgramFolder(c.programFolder, L"tester");
        EXPECT_EQ(0, EditKeywordFile(c.kind)) << c.name;
        // A window would come up with some delay, so its absence is watched for 1.5 seconds in
        // each case.
        EXPECT_FALSE(AnyVisibleWindowAppears(1500)) << c.name;
    }
    // The failed call must not have made the missing program folder on its way.
    EXPECT_FALSE(FileExists(folder.file(L"missing")));
}

TEST_F(EditKeywordFileTest, AfterChoosingSetFourThePlainFileOfSetFourIsOpened)
{
    UseProgramFolder(folder.path(), L"tester");
    // The set's number is part of the file name, so the call below must go to
    // tester_4_keyword.txt, and no file of set 0 may appear.
    SelectKeywordSet(4);
    EXPECT_EQ(1, EditKeywordFile(KeywordKind::Plain));
    EXPECT_EQ(Utf16LeBytes(L""), ReadFileBytes(folder.file(L"tester_4_keyword.txt")));
    EXPECT_FALSE(FileExists(folder.file(L"tester_0_keyword.txt")));
    EXPECT_NE(nullptr, FindEditorOf(L"tester_4_keyword.txt", 20000).window);
}
