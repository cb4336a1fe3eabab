#include <gtest/gtest.h>

#include "keyword_test_support.h"
#include "keywords/matchers.h"
#include "reference_matchers.h"
#include "system/settings.h"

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
    // One buffer serves all rows and is not cleared between them, so keywords of an earlier row
    // must not hit in a later one. The last plain row has an empty file right after "tepad" and
    // expects 0.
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
    // A keyword may hit anywhere in the label, and case and spaces count: "Notepad " with its
    // space is not in "Notepad（Edit）" but is in "Notepad 2（Edit）". Blank lines have to be skipped,
    // since an empty string is part of every label.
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
    // A wildcard line has to cover the whole label: "Notepad" fails on "Notepad（Edit）", while
    // "Note*" hits. A star may stand for nothing, as in "ab*cd" against "abcd", and a question
    // mark stands for one character.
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
        // On Windows \w counts kanji and kana as word characters: the help's examples.
        {"no word boundary inside a run of kanji", L"\\bメモ", L"議事メモ（Edit）", 0},
        {"a Japanese word alone", L"メモ", L"議事メモ（Edit）", 1},
        {"no Japanese character before it", L"(^|[^ぁ-んァ-ン一-龥])メモ", L"議事メモ（Edit）", 0},
        {"after a space", L"(^|[^ぁ-んァ-ン一-龥])メモ", L"無題 - メモ帳（Notepad）", 1},
        {"at the start", L"(^|[^ぁ-んァ-ン一-龥])メモ", L"メモ帳（Notepad）", 1},
    };
    RunTable(KeywordKind::Regex, MatchRegexKeywords, cases, sizeof cases / sizeof cases[0]);
}

namespace {

// The reference's answer when a pass gives the same, else -2.
int AskBothWays(Matcher matcher, const std::wstring& label)
{
    // Just the matcher's own kind of file may exist when this is called, because a pass also looks
    // at the other two kinds.
    TestKeywordBuffer buffer;
    const int reference = matcher(label.c_str(), buffer.get());
    KeywordPass pass;
    BeginKeywordPass(&pass);
    const int passed = MatchKeywordPass(&pass, label.c_str());
    EndKeywordPass(&pass);
    // -2 equals neither 0 nor 1, so a disagreement fails whichever answer the caller expects.
    return reference == passed ? passed : -2;
}

}  // namespace

TEST(MatchPlainKeywords, ALongLineIsNoKeywordButTheLineAfterItIs)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    // Cut into pieces of 1023, the line would make "TAIL" and 450 y a keyword of their own.
    std::wstring line(2046, L'x');
    line += L"TAIL" + std::wstring(450, L'y');
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, Utf16LeBytes(line + L"\nNotepad")));
    EXPECT_EQ(0, AskBothWays(MatchPlainKeywords, L"[TAIL" + std::wstring(450, L'y') + L"]"));
    EXPECT_EQ(1, AskBothWays(MatchPlainKeywords, L"Untitled - Notepad"));
    DeleteFileW(CurrentKeywordFilePath(KeywordKind::Plain).c_str());
}

TEST(MatchRegexKeywords, ALongLineIsNoKeywordButTheLineAfterItIs)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    // 1,500 characters: cut after 1,023, the rest would begin with "|" and match every label.
    const std::wstring line = std::wstring(1020, L'x') + L"zzz|" + std::wstring(476, L'y');
    ASSERT_EQ(1500u, line.size());
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(line + L"\r\nNotepad$\r\n")));
    EXPECT_EQ(0, AskBothWays(MatchRegexKeywords, L"Calculator"));
    // This label is exactly the first 1023 characters of the line. An answer of 0 shows that
    // neither that piece nor the whole expression, whose left side would match it, is in use.
    EXPECT_EQ(0, AskBothWays(MatchRegexKeywords, std::wstring(1020, L'x') + L"zzz"));
    EXPECT_EQ(1, AskBothWays(MatchRegexKeywords, L"Untitled - Notepad"));
    DeleteFileW(CurrentKeywordFilePath(KeywordKind::Regex).c_str());
}

TEST(MatchRegexKeywords, ACollatingElementOfOneCharacterIsThatCharacter)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    // [.N.] is a collating element and [=p=] an equivalence class. With one character inside each,
    // the line reads as "Notepad", and case still counts, so "notepad" gives 0.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(L"[[.N.]]ote[[=p=]]ad\r\n")));
    EXPECT_EQ(1, AskBothWays(MatchRegexKeywords, L"Untitled - Notepad"));
    EXPECT_EQ(0, AskBothWays(MatchRegexKeywords, L"Untitled - notepad"));
    DeleteFileW(CurrentKeywordFilePath(KeywordKind::Regex).c_str());
}

TEST(MatchPlainKeywords, EntriesAfterThe1024thAreNotUsed)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    std::wstring text;
    for (int i = 0; i < 1500; ++i) {
        // The # closes the number. Without it kw1, kw10 and kw102 would be found in "kw1024" and
        // hide the limit. Counting starts at kw0, so kw1023 is the 1024th entry.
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
    SetSetting(&AppSettings::CURRENT, 4);
    ASSERT_TRUE(WriteFileBytes(folder.file(L"tester_4_keyword.txt"), Utf16LeBytes(L"four")));
    ASSERT_TRUE(WriteFileBytes(folder.file(L"tester_5_keyword_wc.txt"), Utf16LeBytes(L"*")));
    TestKeywordBuffer buffer;
    EXPECT_EQ(1, MatchPlainKeywords(L"set four", buffer.get()));
    EXPECT_EQ(0, MatchWildcardKeywords(L"set four", buffer.get()));
    SetSetting(&AppSettings::CURRENT, 5);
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
    // Two labels hit a plain keyword, two a wildcard and two a regex; the last two hit nothing.
    // The total keeps the test from passing when both routes wrongly answer 0.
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

    SetSetting(&AppSettings::CURRENT, 1);
    BeginKeywordPass(&pass);
    EXPECT_EQ(0, MatchKeywordPass(&pass, L"the second"));
    EndKeywordPass(&pass);
}
