#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "support/processes.h"
#include "support/scenario_test.h"
#include "support/tray_standin.h"

// Pinning by keywords: the files beside the program, in each of the three
// kinds and in Japanese, applied by a middle click, from the menu, from the
// command line and at every start.
namespace {

constexpr const wchar_t* kPlain = L"_keyword.txt";
constexpr const wchar_t* kWildcard = L"_keyword_wc.txt";
constexpr const wchar_t* kRegex = L"_keyword_re.txt";

struct TitledWindow {
    const wchar_t* title;
    bool hit;
};

class Keywords : public ScenarioTest {
protected:
    void Open(const std::vector<TitledWindow>& titled)
    {
        for (const TitledWindow& t : titled) {
            HWND window = host.Create(t.title);
            ASSERT_NE(nullptr, window);
            windows.push_back(window);
            hits.push_back(t.hit);
        }
    }
    // Every window is pinned exactly when it should be, once things settle.
    void ExpectPinnedExactly()
    {
        WaitUntil(
            [&] {
                for (size_t i = 0; i < windows.size(); ++i) {
                    if (hits[i] && !Pinned(windows[i])) {
                        return false;
                    }
                }
                return true;
            },
            10000);
        PumpMessagesFor(300);
        for (size_t i = 0; i < windows.size(); ++i) {
            EXPECT_EQ(hits[i], Pinned(windows[i])) << Utf8(WindowText(windows[i]));
        }
    }
    void ExitAndExpectAllReleased()
    {
        ASSERT_TRUE(program.ExitThroughMenu());
        for (HWND window : windows) {
            EXPECT_TRUE(IsReleased(window)) << Utf8(WindowText(window));
        }
    }

    std::vector<HWND> windows;
    std::vector<bool> hits;
};

}  // namespace

TEST_F(Keywords, EachKindPinsItsWindowsOnAMiddleClickAndASecondPassAddsNothing)
{
    Open({{L"Invoice 2024-05", true},
          {L"会議資料 第3版", true},
          {L"メモ12 - 下書き", true},
          {L"メモ帳", false},
          {L"invoice in lower case", false},
          {L"資料", false}});
    // Plain in ASCII without a mark, wildcard in UTF-8 with its mark,
    // regular expressions in UTF-16LE with its mark, CR LF line ends.
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), "\r\nInvoice\r\n"));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kWildcard),
                               Utf8Bytes(L"*資料 第?版（LowpaneForeignWindow）\r\n資料\r\n")));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kRegex), Utf16LeBytes(L"[unclosed\r\n^メモ\\d+ \r\n")));
    ASSERT_TRUE(program.Start());
    PostTrayClick(program.main(), WM_MBUTTONUP);
    ExpectPinnedExactly();
    PostTrayClick(program.main(), WM_MBUTTONUP);
    PumpMessagesFor(500);
    EXPECT_TRUE(Responds(program.main()));
    ExitAndExpectAllReleased();
}

TEST_F(Keywords, JapaneseKeywordNeedsAByteOrderMarkAndAnEditTakesEffectAtTheNextPass)
{
    Open({{L"請求書（社外秘）", true}});
    // The same text without a mark is read byte by byte and hits nothing.
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), Utf8Bytes(L"社外秘", false)));
    ASSERT_TRUE(program.Start());
    PostTrayClick(program.main(), WM_MBUTTONUP);
    PumpMessagesFor(800);
    EXPECT_TRUE(IsReleased(windows[0]));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), Utf16LeBytes(L"社外秘\r\n")));
    PostTrayClick(program.main(), WM_MBUTTONUP);
    ExpectPinnedExactly();
    ExitAndExpectAllReleased();
}

TEST_F(Keywords, ApplyOnTheCommandLinePinsTheWindowsOfThatSetAtStart)
{
    Open({{L"Build log", true}, {L"Editor", false}});
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(3, kWildcard), "Build *\n"));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), "Editor\n"));
    ASSERT_TRUE(program.Start(L"/apply 3"));
    ExpectPinnedExactly();
    EXPECT_EQ(3, program.IniInt(L"KEYWORD_SET", L"CURRENT"));
    ExitAndExpectAllReleased();
}

TEST_F(Keywords, ApplyAtStartupPinsTheCurrentSetWhenTheProgramStarts)
{
    Open({{L"Terminal - ssh", true}, {L"Browser", false}});
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(),
                               "[OPTION]\r\nAPPLY_AT_STARTUP=1\r\n[KEYWORD_SET]\r\nCURRENT=7\r\n"));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(7, kRegex), "^Term.*ssh"));
    ASSERT_TRUE(program.Start());
    ExpectPinnedExactly();
    ExitAndExpectAllReleased();
}

TEST_F(Keywords, SetChosenInTheMenuIsTheOneTheMenuAppliesAndEdits)
{
    Open({{L"Set two window", true}, {L"Set zero window", false}});
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), "Set zero"));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(2, kPlain), "Set two"));
    ASSERT_TRUE(program.Start());
    // "キーワード(&K)" → the set submenu (after "キーワード適用(&K)" and a separator) → set 2.
    ASSERT_TRUE(program.Choose({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN,
                                VK_RETURN}));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"KEYWORD_SET", L"CURRENT") == 2; }, 5000));
    // "キーワード(&K)" → "キーワード適用(&K)".
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(3, 0)));
    ExpectPinnedExactly();
    ExitAndExpectAllReleased();
}

TEST_F(Keywords, EditCommandCreatesAnEmptyUnicodeFileForTheCurrentSet)
{
    Open({});
    ASSERT_TRUE(program.Start(L"/change 4"));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"KEYWORD_SET", L"CURRENT") == 4; }, 5000));
    // The shell opens each file in an editor, a process of its own; the
    // prefix may or may not have the association from an earlier test.
    AssociateTextFiles();
    const std::vector<HWND> notepadsBefore = TopLevelWindowsOf(0, L"Notepad");
    const unsigned commands[] = {kCmdEditPlainKeywords, kCmdEditWildcardKeywords, kCmdEditRegexKeywords};
    const wchar_t* suffixes[] = {kPlain, kWildcard, kRegex};
    for (int i = 0; i < 3; ++i) {
        PostCommand(program.main(), commands[i]);
        const std::wstring file = program.keywordFile(4, suffixes[i]);
        ASSERT_TRUE(WaitUntil([&] { return FileExists(file); }, 5000)) << Utf8(file);
        // The file exists before its mark is written and while the program
        // still holds it unshared: wait for the write to end.
        WaitUntil([&] { return ReadFileBytes(file).size() >= 2; }, 5000);
        EXPECT_EQ(Utf16LeBytes(L""), ReadFileBytes(file));
        EXPECT_FALSE(FileExists(program.keywordFile(0, suffixes[i])));
    }
    // An existing file is opened as it is.
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(4, kPlain), "keep me\r\n"));
    PostCommand(program.main(), kCmdEditPlainKeywords);
    PumpMessagesFor(1000);
    EXPECT_EQ("keep me\r\n", ReadFileBytes(program.keywordFile(4, kPlain)));
    // End the editors this scenario opened, one for each command, once they are all there.
    WaitUntil([&] { return TopLevelWindowsOf(0, L"Notepad").size() >= notepadsBefore.size() + 4; }, 10000);
    for (HWND editor : TopLevelWindowsOf(0, L"Notepad")) {
        if (std::find(notepadsBefore.begin(), notepadsBefore.end(), editor) != notepadsBefore.end()) {
            continue;
        }
        DWORD pid = 0;
        GetWindowThreadProcessId(editor, &pid);
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
    EXPECT_TRUE(Responds(program.main()));
    ASSERT_TRUE(program.ExitThroughMenu());
}

// What a keyword file cannot use is told after the pass that read it, in a
// balloon of the program's icon, once for each change of the file; the
// usable lines still pin, and nothing takes the focus.
TEST_F(Keywords, TheLinesAFileCannotUseAreToldInABalloonOncePerChange)
{
    StandInTray tray;
    ASSERT_TRUE(tray.running());
    Open({{L"メモ42 - 下書き", true}, {L"報告 7", true}});
    // A label on which the costly expression gives up.
    HWND costly = host.Create(std::wstring(200, L'a') + L"b");
    ASSERT_NE(nullptr, costly);
    std::wstring tooMany;
    for (int i = 1; i <= 1030; ++i) {
        tooMany += L"never" + std::to_wstring(i) + L"*\r\n";
    }
    struct Case {
        const wchar_t* kind;
        std::wstring text;
        std::wstring balloon;  // after the file's name
    };
    const Case cases[] = {
        {kRegex, L"[unclosed\r\n^メモ\\d+ \r\n", L" の 1 行目は使用できません（正規表現の誤り）。"},
        {kPlain, L"報告\r\n" + std::wstring(1200, L'x') + L"\r\n", L" の 2 行目は使用できません（1023 文字を超える行）。"},
        {kWildcard, tooMany, L" の 1025 行目は使用できません（1024 行目より後の行）。ほかに 5 行あります。"},
        {kRegex, L"^メモ\\d+ \r\n^(a|a?)+\\1$\r\n(\r\n",
         L" の 2 行目は使用できません（処理に時間がかかりすぎる式）。ほかに 1 行あります。"},
    };
    ASSERT_TRUE(program.Start());
    size_t told = tray.balloons().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.balloon));
        const std::wstring path = program.keywordFile(0, c.kind);
        ASSERT_TRUE(WriteFileBytes(path, Utf16LeBytes(c.text)));
        PostTrayClick(program.main(), WM_MBUTTONUP);
        ASSERT_TRUE(tray.WaitForBalloons(told + 1));
        const std::vector<TrayBalloon> balloons = tray.balloons();
        // The file's name, without its folder.
        EXPECT_EQ(path.substr(path.rfind(L'\\') + 1) + c.balloon, balloons.back().text) << Utf8(balloons.back().text);
        EXPECT_EQ(L"Lowpane", balloons.back().title);
        told = balloons.size();
        // The same file again: nothing more is told.
        PostTrayClick(program.main(), WM_MBUTTONUP);
        PumpMessagesFor(800);
        EXPECT_TRUE(Responds(program.main()));
        EXPECT_EQ(told, tray.balloons().size());
    }
    ExpectPinnedExactly();
    EXPECT_FALSE(Pinned(costly));
    EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty()) << "a balloon tells, not a box";
    ExitAndExpectAllReleased();
}

