#include <gtest/gtest.h>

#include "keyword_test_support.h"
#include "keywords/matchers.h"
#include "reference_matchers.h"

namespace {

struct MatchCase {
    const char* name;
    std::wstring keywords;  // file text
    std::wstring label;
    int expected;
};

typedef int (*Matcher)(const wchar_t* label, wchar_t* buffer);

void RunTable(KeywordKind kind, Matcher matcher, const MatchCase* cases, size_t count)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    TestKeywordBuffer buffer;
    for (size_t i = 0; i < count; ++i) {
        const MatchCase& c = cases[i];
        ASSERT_TRUE(WriteKeywordFile(kind, Utf16LeBytes(c.keywords)));
        EXPECT_EQ(c.expected, matcher(c.label.c_str(), buffer.get())) << c.name;

        // A pass gives the same answer when only this kind has keywords.
        KeywordPass pass;
        BeginKeywordPass(&pass);
        EXPECT_EQ(c.expected, MatchKeywordPass(&pass, c.label.c_str())) << c.name << " (pass)";
        EndKeywordPass(&pass);
    }
    DeleteFileW(CurrentKeywordFilePath(kind).c_str());
}

}  // namespace

TEST(MatchPlainKeywords, Table)
{
    const MatchCase cases[] = {
        {"whole label", L"Notepad（Edit）", L"Notepad（Edit）", 1},
        {"end of label", L"（Edit）", L"Notepad（Edit）", 1},
        {"start of label", L"Note", L"Notepad（Edit）", 1},
        {"one longer than the label", L"Notepad（Edit）!", L"Notepad（Edit）", 0},
        {"letter case", L"notepad", L"Notepad（Edit）", 0},
        {"trailing space, label without it", L"Notepad \r\n", L"Notepad（Edit）", 0},
        {"trailing space, label with it", L"Notepad \r\n", L"Notepad 2（Edit）", 1},
        {"blank lines hit nothing", L"\r\n\r\n", L"Notepad（Edit）", 0},
        {"later line hits", L"xyz\r\n\r\ntepad", L"Notepad（Edit）", 1},
        {"no keyword", L"", L"Notepad（Edit）", 0},
    };
    RunTable(KeywordKind::Plain, MatchPlainKeywords, cases, sizeof cases / sizeof cases[0]);
}

TEST(MatchWildcardKeywords, Table)
{
    const MatchCase cases[] = {
        {"single star", L"*", L"Notepad（Edit）", 1},
        {"no wildcard, equal", L"Notepad（Edit）", L"Notepad（Edit）", 1},
        {"no wildcard, part only", L"Notepad", L"Notepad（Edit）", 0},
        {"trailing star, equal to the part before", L"Notepad（Edit）*", L"Notepad（Edit）", 1},
        {"trailing star, longer label", L"Note*", L"Notepad（Edit）", 1},
        {"star matching an empty run", L"ab*cd", L"abcd", 1},
        {"question mark", L"Note?ad（*）", L"Notepad（Edit）", 1},
        {"letter case", L"notepad*", L"Notepad（Edit）", 0},
        {"blank line hits nothing", L"\r\n", L"Notepad（Edit）", 0},
        {"later line hits", L"x*\r\n*（Edit）", L"Notepad（Edit）", 1},
    };
    RunTable(KeywordKind::Wildcard, MatchWildcardKeywords, cases, sizeof cases / sizeof cases[0]);
}

TEST(MatchRegexKeywords, Table)
{
    const MatchCase cases[] = {
        {"part of the label", L"pad", L"Notepad（Edit）", 1},
        {"anchored at both ends", L"^Notepad.Edit.$", L"Notepad（Edit）", 1},
        {"start anchor elsewhere", L"^pad", L"Notepad（Edit）", 0},
        {"full-width parentheses are plain characters", L"^Notepad（Edit）$", L"Notepad（Edit）", 1},
        {"invalid line skipped, valid one hits", L"[abc\r\nNote.*（", L"Notepad（Edit）", 1},
        {"invalid line alone", L"(unclosed", L"Notepad（Edit）", 0},
        {"lower case does not hit upper case", L"notepad", L"NOTEPAD（EDIT）", 0},
        {"class of kana", L"[ぁ-ん]+", L"メモ（ふぁいる）", 1},
        {"blank line hits nothing", L"\r\n\r\n", L"Notepad（Edit）", 0},
    };
    RunTable(KeywordKind::Regex, MatchRegexKeywords, cases, sizeof cases / sizeof cases[0]);
}

TEST(MatchPlainKeywords, EachPieceOfALongLineIsAKeywordOfItsOwn)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    // The third piece of a 2,500-character line is the 454 characters after 2,046.
    std::wstring line(2046, L'x');
    line += L"TAIL" + std::wstring(450, L'y');
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf16LeBytes(line)));
    TestKeywordBuffer buffer;
    EXPECT_EQ(1, MatchPlainKeywords((L"[" + std::wstring(L"TAIL") + std::wstring(450, L'y') + L"]").c_str(),
                                    buffer.get()));
    EXPECT_EQ(0, MatchPlainKeywords(L"TAIL", buffer.get()));
}

TEST(MatchPlainKeywords, EntriesAfterThe1024thAreNotUsed)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    std::wstring text;
    for (int i = 0; i < 1500; ++i) {
        text += L"kw" + std::to_wstring(i) + L"#\r\n";
    }
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf16LeBytes(text)));
    TestKeywordBuffer buffer;
    EXPECT_EQ(1, MatchPlainKeywords(L"a kw1023# b", buffer.get()));
    EXPECT_EQ(0, MatchPlainKeywords(L"a kw1024# b", buffer.get()));
}

TEST(MatchKeywords, FilesOfTheCurrentSetAreUsed)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    g_app.System.Settings.CURRENT = 4;
    ASSERT_TRUE(WriteFileBytes(folder.file(L"tester_4_keyword.txt"), Utf16LeBytes(L"four")));
    ASSERT_TRUE(WriteFileBytes(folder.file(L"tester_5_keyword_wc.txt"), Utf16LeBytes(L"*")));
    TestKeywordBuffer buffer;
    EXPECT_EQ(1, MatchPlainKeywords(L"set four", buffer.get()));
    EXPECT_EQ(0, MatchWildcardKeywords(L"set four", buffer.get()));
    g_app.System.Settings.CURRENT = 5;
    EXPECT_EQ(0, MatchPlainKeywords(L"set four", buffer.get()));
    EXPECT_EQ(1, MatchWildcardKeywords(L"set four", buffer.get()));
}

TEST(KeywordPass, AgreesWithTheThreeMatchersAskedInTurn)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf8Bytes(L"メモ帳\n\nalpha\n")));
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Wildcard, "*(beta)\n?amma*\n"));
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(L"[bad\r\n^de.ta\r\n[0-9]{3}$")));
    const wchar_t* labels[] = {L"無題 - メモ帳（Notepad）", L"alphabet（X）", L"x(beta)", L"gamma ray",
                               L"delta（Y）",            L"code 123",           L"nothing（Z）", L""};
    KeywordPass pass;
    BeginKeywordPass(&pass);
    TestKeywordBuffer buffer;
    int hits = 0;
    for (const wchar_t* label : labels) {
        const int chained = MatchPlainKeywords(label, buffer.get()) || MatchWildcardKeywords(label, buffer.get()) ||
                            MatchRegexKeywords(label, buffer.get());
        EXPECT_EQ(chained ? 1 : 0, MatchKeywordPass(&pass, label)) << Utf8(label);
        hits += chained ? 1 : 0;
    }
    EndKeywordPass(&pass);
    EXPECT_EQ(6, hits);
}

TEST(KeywordPass, ASavedEditIsUsedByTheNextPass)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "first\n"));
    KeywordPass pass;
    BeginKeywordPass(&pass);
    EXPECT_EQ(1, MatchKeywordPass(&pass, L"the first"));
    EndKeywordPass(&pass);

    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "second\n"));
    BeginKeywordPass(&pass);
    EXPECT_EQ(0, MatchKeywordPass(&pass, L"the first"));
    EXPECT_EQ(1, MatchKeywordPass(&pass, L"the second"));
    EndKeywordPass(&pass);

    g_app.System.Settings.CURRENT = 1;
    BeginKeywordPass(&pass);
    EXPECT_EQ(0, MatchKeywordPass(&pass, L"the second"));
    EndKeywordPass(&pass);
}
