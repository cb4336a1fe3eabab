/*
 * Checks which windows a program keyword hits, first on bare strings and then on live windows. The
 * parameterised cases hand a pattern and a path straight to ProgramKeywordMatches. The
 * ProgramKeywords fixture runs the window host twice, once under its own name and once as a copy
 * called notes_app.exe, so its two windows differ in the program that owns them. The tests write a
 * keyword file and then call Match, which runs a pass and gives 1 for a hit or 0 for none. One
 * test replaces the global path reader, and TearDown puts the real one back.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "keyword_test_support.h"
#include "keywords/matchers.h"
#include "support/foreign_windows.h"
#include "support/named_case.h"
#include "system/program_names.h"

// Program keywords: a pattern that covers the file name of the program
// that owns the window, or its whole path when the pattern has a backslash.
namespace {

struct PatternCase {
    const wchar_t* pattern;
    const wchar_t* path;
    bool hits;
};

class ProgramPattern : public testing::TestWithParam<NamedCase<PatternCase>> {};

// The path's last part is what a pattern without a backslash must cover from end to end: "notes"
// fails on notes_app.exe, and so does "notes_app.exe " because its trailing space counts as a
// character.
TEST_P(ProgramPattern, CoversTheWholeFileNameWithoutRegardToCase)
{
    const PatternCase& c = GetParam();
    EXPECT_EQ(c.hits, ProgramKeywordMatches(c.pattern, c.path));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramPattern,
    testing::Values(
        NamedCase<PatternCase>{"ExactName", {L"notes_app.exe", L"C:\\Tools\\notes_app.exe", true}},
        NamedCase<PatternCase>{"OtherCase", {L"NOTES_App.EXE", L"C:\\Tools\\notes_app.exe", true}},
        NamedCase<PatternCase>{"Star", {L"*sticky*.exe", L"C:\\Apps\\MySticky Notes.exe", true}},
        NamedCase<PatternCase>{"Question", {L"n?tes_app.exe", L"C:\\Tools\\notes_app.exe", true}},
        NamedCase<PatternCase>{"PartOfTheName", {L"notes", L"C:\\Tools\\notes_app.exe", false}},
        NamedCase<PatternCase>{"FolderIsNotTheName", {L"tools", L"C:\\Tools\\notes_app.exe", false}},
        NamedCase<PatternCase>{"FullPath", {L"c:\\tools\\*.exe", L"C:\\Tools\\notes_app.exe", true}},
        NamedCase<PatternCase>{"FullPathOfAnother", {L"c:\\apps\\*.exe", L"C:\\Tools\\notes_app.exe", false}},
        NamedCase<PatternCase>{"SpacesBelongToThePattern", {L"notes_app.exe ", L"C:\\Tools\\notes_app.exe", false}}),
    CaseName());

// Stands in for ReadProgramPathOfProcess and reports failure without touching the buffer or the
// length.
bool FailToRead(HANDLE, wchar_t*, DWORD*)
{
    return false;
}

class ProgramKeywords : public testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFolder(folder.path());
        // A fatal assertion in SetUp keeps the test body from running, so the tests can use both
        // windows without checking them again.
        ASSERT_TRUE(host.running());
        ASSERT_TRUE(notes->running());
        mine = host.Create(L"Window host");
        theirs = notes->Create(L"Notes");
        ASSERT_NE(nullptr, mine);
        ASSERT_NE(nullptr, theirs);
    }

    // The reader is a global that outlives the fixture. Restoring it here also covers a test that
    // stops early at a failed assertion.
    void TearDown() override { g_readProgramPath = ReadProgramPathOfProcess; }

    // A whole pass over one window, as applying keywords makes it.
    int Match(HWND window, const wchar_t* label = L"no title hits（LowpaneForeignWindow）")
    {
        // Each call makes its own pass, so a test can rewrite a keyword file between two calls and
        // see the new patterns applied.
        KeywordPass pass;
        BeginKeywordPass(&pass);
        const int hit = MatchKeywordPass(&pass, label, window);
        EndKeywordPass(&pass);
        return hit;
    }

    ScratchFolder folder;
    // Must be declared before notes, whose initializer puts the copied program in this folder.
    // Members are destroyed in reverse order, so the host object goes before the folder its
    // program lies in.
    ScratchFolder programs;
    ForeignWindowHost host;
    std::unique_ptr<ForeignWindowHost> notes{
        new ForeignWindowHost(CopyOfWindowHost(programs, L"notes_app.exe"))};
    HWND mine = nullptr;
    HWND theirs = nullptr;
};

}  // namespace

TEST_F(ProgramKeywords, APatternNamesTheWindowsOfItsProgramAndNoOther)
{
    // The two bytes are the UTF-16 little-endian byte order mark with no text behind it.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Program, "\xFF\xFE"));
    EXPECT_EQ(0, Match(theirs)) << "an empty file names nothing";

    struct {
        const char* pattern;
        int mine;
        int theirs;
    } const cases[] = {
        {"notes_app.exe", 0, 1}, {"NOTES_APP.EXE", 0, 1}, {"*app*", 0, 1},   {"n?tes_app.exe", 0, 1},
        {"notes_app", 0, 0},     {"*.exe", 1, 1},         {"window_host.exe", 1, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteKeywordFile(KeywordKind::Program, std::string(c.pattern) + "\r\n"));
        EXPECT_EQ(c.mine, Match(mine)) << c.pattern;
        EXPECT_EQ(c.theirs, Match(theirs)) << c.pattern;
    }

    // With a backslash, the whole path: the copy's folder and not the other's.
    wchar_t path[kProgramPathCapacity];
    ASSERT_TRUE(ProgramPathOfWindow(theirs, path, kProgramPathCapacity));
    const std::wstring folderOfCopy = std::wstring(path).substr(0, std::wstring(path).rfind(L'\\') + 1);
    ASSERT_TRUE(WriteFileBytes(CurrentKeywordFilePath(KeywordKind::Program),
                               Utf16LeBytes(folderOfCopy + L"*\r\n", true)));
    EXPECT_EQ(0, Match(mine));
    EXPECT_EQ(1, Match(theirs));
}

TEST_F(ProgramKeywords, TheOtherKindsAreAskedFirstAndAWindowlessLabelHasNoProgram)
{
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Program, "notes_app.exe\r\n"));
    EXPECT_EQ(1, Match(theirs));
    EXPECT_EQ(0, Match(nullptr)) << "no window, no program";
    // The program file still names just notes_app.exe, so the hit on mine must come from the plain
    // keyword, which occurs in Match's default label.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "no title\r\n"));
    EXPECT_EQ(1, Match(mine)) << "the plain keyword hits before";
}

TEST_F(ProgramKeywords, AProcessThatCannotBeReadIsNeverHit)
{
    // A lone star covers any name, so a miss here can come only from the path that was not read.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Program, "*\r\n"));
    // Drops the paths remembered so far, so that an earlier successful read cannot answer in place
    // of FailToRead.
    ForgetProgramPaths();
    g_readProgramPath = FailToRead;
    EXPECT_EQ(0, Match(theirs));
    EXPECT_EQ(0, Match(mine));
    wchar_t path[kProgramPathCapacity];
    EXPECT_FALSE(ProgramPathOfWindow(theirs, path, kProgramPathCapacity));
}

TEST_F(ProgramKeywords, TheFrameOfAStoreAppIsNamedByTheProgramOfItsCoreWindow)
{
    // The frame in one program, the app's core window a child of it in another.
    HWND frame = host.Create(L"Store app", L"ApplicationFrameWindow");
    ASSERT_NE(nullptr, frame);
    HWND core = notes->CreateChild(frame, L"core", 0, 0, 100, 100, L"Windows.UI.Core.CoreWindow");
    ASSERT_NE(nullptr, core);
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Program, "notes_app.exe\r\n"));
    EXPECT_EQ(1, Match(frame));
    // The frame's own process runs window_host.exe, yet that name must miss: the core window's
    // program replaces the frame's and is not added to it.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Program, "window_host.exe\r\n"));
    EXPECT_EQ(0, Match(frame));
}
