#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pin_notices.h"
#include "app/tray_icon.h"
#include "keyword_test_support.h"
#include "keywords/apply_keywords.h"
#include "pinning/registered_windows.h"
#include "support/foreign_windows.h"
#include "system/settings.h"

// What a keyword file cannot use is told after the pass that read it, in
// a balloon, once for each change of the file.
namespace {

std::wstring Lines(const std::wstring& format, int from, int count)
{
    std::wstring text;
    for (int i = from; i < from + count; ++i) {
        wchar_t line[64];
        _snwprintf_s(line, 64, _TRUNCATE, format.c_str(), i);
        text += line;
        text += L"\r\n";
    }
    return text;
}

class UnusableKeywordLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartRecordingBalloons();
        UseProgramFolder(folder.path(), L"tester");
        TakePinningNotices(nullptr);
        ASSERT_TRUE(host.running());
    }
    void TearDown() override
    {
        UnregisterAll();
        StopRecordingBalloons();
    }
    // A pass as the menu command makes it, then the notices it left.
    std::vector<std::wstring> Apply()
    {
        g_balloonTexts.clear();
        ApplyKeywords(false);
        ShowPinningNotices(nullptr);
        return g_balloonTexts;
    }

    ScratchFolder folder;
    FakeDesktopHost desktop{L"Progman", true};
    ForeignWindowHost host;
};

}  // namespace

TEST_F(UnusableKeywordLines, EachReasonIsToldWithTheFileTheLineAndHowManyMore)
{
    struct Case {
        const char* name;
        KeywordKind kind;
        std::wstring text;
        std::wstring balloon;
    };
    const std::wstring costly = L"^(a|a?)+\\1$";
    const Case cases[] = {
        {"an invalid expression", KeywordKind::Regex, L"Nothing\r\n[broken\r\nfine$\r\n",
         L"tester_0_keyword_re.txt の 2 行目は使用できません（正規表現の誤り）。"},
        {"invalid expressions", KeywordKind::Regex, L"(open\r\nNothing\r\n*star\r\na{2,1}\r\n",
         L"tester_0_keyword_re.txt の 1 行目は使用できません（正規表現の誤り）。ほかに 2 行あります。"},
        {"a line over 1023 characters", KeywordKind::Plain, L"first\r\n" + std::wstring(1500, L'x') + L"\r\nlast\r\n",
         L"tester_0_keyword.txt の 2 行目は使用できません（1023 文字を超える行）。"},
        {"lines after the 1024th", KeywordKind::Wildcard, Lines(L"never%d*", 1, 1030),
         L"tester_0_keyword_wc.txt の 1025 行目は使用できません（1024 行目より後の行）。ほかに 5 行あります。"},
        {"an expression cut short in the pass", KeywordKind::Regex, L"Nothing\r\n" + costly + L"\r\n",
         L"tester_0_keyword_re.txt の 2 行目は使用できません（処理に時間がかかりすぎる式）。"},
        {"an expression too large to search, skipped before any pass", KeywordKind::Regex,
         L"Nothing\r\na{100000}\r\n", L"tester_0_keyword_re.txt の 2 行目は使用できません（処理に時間がかかりすぎる式）。"},
        {"all of them, the first line first", KeywordKind::Regex,
         L"(?:x)\r\n" + costly + L"\r\n[bad\r\n" + std::wstring(1100, L'y') + L"\r\n" + Lines(L"never%d", 1, 1023),
         L"tester_0_keyword_re.txt の 2 行目は使用できません（処理に時間がかかりすぎる式）。ほかに 4 行あります。"},
    };
    HWND costlyWindow = host.Create(std::wstring(200, L'a') + L"b");
    ASSERT_NE(nullptr, costlyWindow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder caseFolder;
        UseProgramFolder(caseFolder.path(), L"tester");
        ASSERT_TRUE(WriteKeywordFile(c.kind, Utf16LeBytes(c.text)));
        const std::vector<std::wstring> balloons = Apply();
        ASSERT_EQ(1u, balloons.size());
        EXPECT_EQ(c.balloon, balloons[0]) << Utf8(balloons[0]);
        EXPECT_EQ(L"Lowpane", g_balloonTitles.back());
        // A balloon only: no box takes the focus.
        for (HWND box : TopLevelWindowsOf(GetCurrentProcessId(), L"#32770")) {
            EXPECT_FALSE(IsWindowVisible(box));
        }
        // Told once for this content of the file: the next pass says nothing.
        EXPECT_TRUE(Apply().empty());
    }
}

TEST_F(UnusableKeywordLines, AFileWithoutSuchLinesTellsNothingAndAChangedFileIsToldAgain)
{
    HWND window = host.Create(L"Report 42");
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf16LeBytes(L"nothing\r\n\r\n")));
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(L"^Report \\d+（\r\n\r\nno(t)? here\r\n")));
    EXPECT_TRUE(Apply().empty());
    EXPECT_TRUE(IsRegisteredWindow(window));
    UnregisterAll();

    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(L"(\r\n^Report \\d+（\r\n")));
    std::vector<std::wstring> balloons = Apply();
    ASSERT_EQ(1u, balloons.size());
    EXPECT_EQ(L"tester_0_keyword_re.txt の 1 行目は使用できません（正規表現の誤り）。", balloons[0]);
    // The valid line after it still pins.
    EXPECT_TRUE(IsRegisteredWindow(window));
    UnregisterAll();
    EXPECT_TRUE(Apply().empty());
    UnregisterAll();

    // Changed again, with the same trouble: told again.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(L"^Report \\d+（\r\n)\r\n")));
    balloons = Apply();
    ASSERT_EQ(1u, balloons.size());
    EXPECT_EQ(L"tester_0_keyword_re.txt の 2 行目は使用できません（正規表現の誤り）。", balloons[0]);
}

TEST_F(UnusableKeywordLines, TwoFilesInOnePassMakeOneBalloon)
{
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf16LeBytes(std::wstring(1024, L'p') + L"\r\n")));
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(L"ok\r\n[\r\n(\r\n")));
    HWND window = host.Create(L"Untitled");
    ASSERT_NE(nullptr, window);
    const std::vector<std::wstring> balloons = Apply();
    ASSERT_EQ(1u, balloons.size());
    EXPECT_EQ(L"tester_0_keyword.txt の 1 行目は使用できません（1023 文字を超える行）。ほかに 2 行あります。", balloons[0]);
}
