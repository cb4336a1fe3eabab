#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "keyword_test_support.h"
#include "keywords/matchers.h"
#include "regex/regex.h"
#include "reference_matchers.h"
#include "system/settings.h"

namespace {

// Begins a pass when constructed and ends it when destroyed, so it is ended even when an ASSERT
// leaves the test early. The pass belongs to the unique_ptr, so a holder cannot be copied and the
// pass cannot be ended twice.
struct PassHolder {
    std::unique_ptr<KeywordPass> pass{new KeywordPass()};
    PassHolder() { BeginKeywordPass(pass.get()); }
    ~PassHolder() { EndKeywordPass(pass.get()); }
    int Match(const std::wstring& label) { return MatchKeywordPass(pass.get(), label.c_str()); }
};

// The answer to compare a pass with: the three matchers are called with the keyword files' kinds
// in turn, each one only if those before it missed. The result is brought to 1 or 0, the form in
// which a pass answers.
int Chained(const std::wstring& label)
{
    TestKeywordBuffer buffer;
    return MatchPlainKeywords(label.c_str(), buffer.get()) || MatchWildcardKeywords(label.c_str(), buffer.get()) ||
                   MatchRegexKeywords(label.c_str(), buffer.get())
               ? 1
               : 0;
}

const wchar_t* const kLabels[] = {
    L"無題 - メモ帳（Notepad）", L"Inbox - Outlook（rctrl_renwnd32）", L"a（b）", L"", L"x", L"ab",
    L"Report 2024 final.xlsx - Excel（XLMAIN）", L"Terminal（CASCADIA_HOSTING_WINDOW_CLASS）", L"zz top（z）",
    L"Invoice-17 draft（Class3）", L"プロジェクト計画書 第3版 (3)（OpusApp）", L"q?q（Q）",
};

void WriteMixedSet()
{
    // The labels meet different lines of this set: the plain z hits "zz top（z）", while the
    // wildcard lines ? and ab are there for the labels "x" and "ab".
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain,
                                 Utf16LeBytes(L"メモ帳\r\n\r\nz\r\nOutlook（\r\n計画書 第3\r\nnever here\r\n")));
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Wildcard,
                                 Utf16LeBytes(L"*Invoice-??*\r\n?\r\nab\r\n*（Class*\r\n*draft*（?????）\r\n")));
    // The first line does not compile and must be passed over alike by both ways of matching. The
    // last, ^$, hits the empty label.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex,
                                 Utf16LeBytes(L"[bad\r\n^Report \\d{4}\r\nq\\?q\r\n(?=.*Excel)XL\r\n^$\r\n")));
}

}  // namespace

TEST(KeywordCache, APassAnswersWhatReadingTheFilesAfreshAnswers)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    WriteMixedSet();
    // The first round loads the files, the second can use what the first left in the cache, and
    // the third starts again after the cache was dropped. The answers must not differ.
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            DropKeywordCache();
        }
        PassHolder pass;
        for (const wchar_t* label : kLabels) {
            EXPECT_EQ(Chained(label), pass.Match(label)) << Utf8(label) << " round " << round;
        }
    }
    // The last pass has ended by now, so these bytes belong to the cache itself.
    EXPECT_GT(KeywordCacheBytes(), 0u);
}

TEST(KeywordCache, AnEditOfTheSameSizeAndTimeIsSeenByTheNextPass)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, "^first$\n"));
    const std::wstring path = CurrentKeywordFilePath(KeywordKind::Regex);
    FILETIME written = {};
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        GetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);
    }
    {
        PassHolder pass;
        EXPECT_EQ(1, pass.Match(L"first"));
        EXPECT_EQ(0, pass.Match(L"fixed"));
    }
    // Saved again within the clock's resolution: same size, same time.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, "^fixed$\n"));
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // Puts back the time noted before the edit, so that the content is the one difference left to
    // notice.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    PassHolder pass;
    EXPECT_EQ(0, pass.Match(L"first"));
    EXPECT_EQ(1, pass.Match(L"fixed"));
}

TEST(KeywordCache, AnotherSetOrADeletedFileIsSeenByTheNextPass)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    ASSERT_TRUE(WriteFileBytes(folder.file(L"tester_0_keyword_wc.txt"), "zero*\n"));
    ASSERT_TRUE(WriteFileBytes(folder.file(L"tester_7_keyword_wc.txt"), "seven*\n"));
    {
        PassHolder pass;
        EXPECT_EQ(1, pass.Match(L"zero one"));
    }
    SetSetting(&AppSettings::CURRENT, 7);
    {
        PassHolder pass;
        EXPECT_EQ(0, pass.Match(L"zero one"));
        EXPECT_EQ(1, pass.Match(L"seven up"));
    }
    ASSERT_TRUE(DeleteFileW(folder.file(L"tester_7_keyword_wc.txt").c_str()));
    PassHolder pass;
    EXPECT_EQ(0, pass.Match(L"seven up"));
}

TEST(KeywordCache, APassInsideAnotherLeavesTheOuterPassItsKeywords)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "old\n"));
    PassHolder outer;
    EXPECT_EQ(1, outer.Match(L"old one"));
    // Changed while the outer pass is open. The inner pass must load the new text without
    // replacing the keywords that the outer one goes on using.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "new\n"));
    {
        // Say, a window tested from a message loop while the outer pass waits.
        PassHolder inner;
        EXPECT_EQ(1, inner.Match(L"new one"));
        EXPECT_EQ(0, inner.Match(L"old one"));
    }
    // Asked after the inner pass has ended, so ending it must not release the keywords of the
    // outer pass either.
    EXPECT_EQ(1, outer.Match(L"old two"));
    EXPECT_EQ(0, outer.Match(L"new two"));
}

TEST(KeywordPassBudget, AGiveUpSkipsOnlyThatLabel)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    // On "aa" the group takes one a and \1 the other. On 300 a's and a b the end can never match,
    // and the many ways to split the a's run into the limit for one search, which counts as a
    // miss.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, "^(a|a?)+\\1$\n"));
    PassHolder pass;
    EXPECT_EQ(1, pass.Match(L"aa"));
    EXPECT_EQ(0, pass.Match(std::wstring(300, L'a') + L"b"));
    EXPECT_EQ(1, pass.Match(L"aa"));
    // One search given up is not enough to drop the keyword, so the label after it was matched as
    // usual.
    EXPECT_EQ(0, pass.pass->regex.dropped[0]);
}

TEST(KeywordPassBudget, AKeywordThatUsedItsShareSitsOutTheRestOfThePass)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    // Two keywords: each has half the pass. The first gives up on every label.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, "(?:a?){4950}[xy]\nb+$\n"));
    PassHolder pass;
    const std::wstring hostile = std::wstring(300, L'a') + L"b";
    int labels = 0;
    while (!pass.pass->regex.dropped[0] && labels < 2000) {
        EXPECT_EQ(1, pass.Match(hostile));
        ++labels;
    }
    EXPECT_EQ(1, pass.pass->regex.dropped[0]);
    EXPECT_GE(pass.pass->regex.used[0], KeywordPassRegexBudget() / 2);
    // It sat out only once its whole share was spent, a search's budget a label; the other keyword goes on.
    EXPECT_GE(labels, KeywordPassRegexBudget() / 2 / RegexSearchBudget());
    EXPECT_GT(labels, 50);
    EXPECT_EQ(1, pass.Match(hostile));
    EXPECT_EQ(0, pass.Match(L"xa"));
    EXPECT_EQ(0, pass.pass->regex.dropped[1]);
    // A new pass starts with every keyword in again.
    PassHolder next;
    EXPECT_EQ(1, next.Match(L"x"));
}

TEST(KeywordPassBudget, AFileOfHostileKeywordsSkipsOnlyItselfAndNeverTheCheapKeywordAfterIt)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    std::wstring hostile;
    // One less than the table holds, so the cheap line added afterwards takes the last entry.
    for (int i = 0; i < kKeywordEntries - 1; ++i) {
        hostile += L"(?:[^[:d:][:punct:]]?){600}[xy]\r\n";
    }
    hostile += L"ok$\r\n";
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(hostile)));
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "plain\n"));
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Wildcard, "wild*\n"));
    PassHolder pass;
    // The character is neither a digit nor punctuation, so the long repetition accepts it all
    // along the label, and the missing x or y makes each search fail late.
    const std::wstring label = std::wstring(61, L'あ');
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(0, pass.Match(label));
    }
    // The hostile keywords have spent what they may, and not a unit more.
    EXPECT_EQ(1, pass.pass->regex.dropped[0]);
    // Neither count may fall below zero: a search must not spend more than was still there.
    EXPECT_GE(pass.pass->regex.left, 0);
    EXPECT_GE(pass.pass->regex.pool, 0);
    // The last keyword still hits, and so do the other files.
    EXPECT_EQ(1, pass.Match(L"ok"));
    EXPECT_EQ(1, pass.Match(L"a plain label"));
    EXPECT_EQ(1, pass.Match(L"wild one"));
    // The compiled file stays within its memory cap.
    EXPECT_LE(KeywordCacheBytes(), 40u * 1024 * 1024);
}

TEST(KeywordPassBudget, LinesCostlyToCompileLeaveTheCheapLastLineItsShare)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    // Every line its own hundred classes (the file's compile work), or a
    // program of ten thousand instructions (the file's program memory).
    const wchar_t* hex = L"0123456789abcdef";
    std::wstring file;
    for (int i = 0; i < kKeywordEntries - 1; ++i) {
        if (i % 2) {
            file += L"[a-z]{9998}\r\n";
            continue;
        }
        for (int k = 0; k < 100; ++k) {
            file += std::wstring(L"[\\W\\x") + hex[(i / 2 + k) % 16] + hex[k % 16] + L"]";
        }
        file += L"\r\n";
    }
    // [[.p.]] is a collating element that stands for the letter p, so this line hits "Notepad",
    // provided it still gets compiled after all the costly ones.
    file += L"Note[[.p.]]ad\r\n";
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(file)));
    PassHolder pass;
    EXPECT_EQ(1, pass.Match(L"Untitled - Notepad"));
    EXPECT_EQ(0, pass.Match(L"Calculator"));
    EXPECT_LE(KeywordCacheBytes(), 40u * 1024 * 1024);
}

TEST(KeywordPassBudget, AStarvingFileStillPinsByItsCheapLineWhereverItStands)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    // 900 lines of 150 empty groups in a loop before a back-reference: each
    // search would spend a whole budget on every title.
    std::wstring groups;
    for (int g = 0; g < 150; ++g) {
        groups += L"()";
    }
    const std::wstring costly = L"(?:" + groups + L".)*[\\u0001\\u0002]\\1\r\n";
    // Last, as the costly lines would starve it; first and amid them the same.
    for (int cheapAt : {900, 0, 450}) {
        SCOPED_TRACE(cheapAt);
        std::wstring file;
        for (int i = 0; i <= 900; ++i) {
            file += i == cheapAt ? std::wstring(L"Notepad\r\n") : costly;
        }
        ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(file)));
        {
            PassHolder pass;
            for (int i = 0; i < 114; ++i) {
                const std::wstring title = L"Untitled " + std::to_wstring(i) + L" - Notepad" + std::wstring(50, L'.');
                EXPECT_EQ(1, pass.Match(title)) << i;
                EXPECT_EQ(0, pass.Match(L"Calculator " + std::to_wstring(i) + std::wstring(58, L'.'))) << i;
            }
            EXPECT_GE(pass.pass->regex.left, 0);
        }
        // The scratch space the pass kept is handed back at its end.
        EXPECT_LE(RegexScratchBytes(), 64u * 1024);
    }
}

TEST(KeywordCache, AFileLongUnchangedIsNotReadAgainUntilItsTimeMoves)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "old\n"));
    const std::wstring path = CurrentKeywordFilePath(KeywordKind::Plain);
    // Written an hour ago.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER earlier;
    earlier.LowPart = now.dwLowDateTime;
    earlier.HighPart = now.dwHighDateTime;
    // A FILETIME counts units of 100 nanoseconds, 10,000,000 to the second, so 3600 seconds make
    // one hour. The two halves go through ULARGE_INTEGER to be subtracted as one 64-bit number.
    earlier.QuadPart -= 3600ull * 10000000ull;
    const FILETIME hourAgo = {earlier.LowPart, earlier.HighPart};
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // The age matters: for a file written just now, equal size and time do not prove equal
    // content, and an earlier test expects such an edit to be seen.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &hourAgo));
    CloseHandle(file);

    const int reads = KeywordFileReads(KeywordKind::Plain);
    {
        PassHolder pass;
        EXPECT_EQ(1, pass.Match(L"old one"));
    }
    EXPECT_EQ(reads + 1, KeywordFileReads(KeywordKind::Plain));
    {
        PassHolder pass;
        EXPECT_EQ(1, pass.Match(L"old two"));
    }
    // Size and time told it is unchanged: not opened again.
    EXPECT_EQ(reads + 1, KeywordFileReads(KeywordKind::Plain));

    // A save moves the time (same size here); the next pass reads it.
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, "new\n"));
    PassHolder pass;
    // Both texts have four bytes, so it is the time, an hour ago against now, that tells the pass
    // to read again.
    EXPECT_EQ(0, pass.Match(L"old three"));
    EXPECT_EQ(1, pass.Match(L"new one"));
    EXPECT_EQ(reads + 2, KeywordFileReads(KeywordKind::Plain));
}

namespace {

// Lines a user writes: no text of two characters that every match holds,
// so each one is searched on every label.
std::wstring OrdinaryLine(int i)
{
    static const wchar_t* const kWords[] = {L"Excel", L"Access", L"Outlook", L"Teams", L"Paint", L"Skype",
                                            L"Steam", L"Slack",  L"Zoom",    L"Photos"};
    const std::wstring a = kWords[i % 10] + std::to_wstring(i % 10);
    const std::wstring b = kWords[(i * 7 + 3) % 10] + std::to_wstring(i % 7);
    switch (i % 4) {
    case 0:
        return L"(" + a + L"|" + b + L")";
    case 1:
        return L"^(" + a + L"|" + b + L") - ";
    case 2:
        return L"\\b" + a + L"\\b|\\b" + b + L"\\b";
    default:
        return L"(" + a + L"|" + b + L")[0-9]{2,}$";
    }
}

// Titles as long as an editor's often are (about 110 characters).
std::wstring NotepadOrWordpadTitle(int i)
{
    const std::wstring n = std::to_wstring(i);
    return i % 3 == 0   ? L"2024年12月 第" + n + L"回 定例会議 議事録（営業部・開発部・品質保証部 合同）次回までの宿題一覧と担当者の"
                            L"確認事項.txt - メモ帳（Notepad）"
           : i % 3 == 1 ? L"Quarterly planning notes for the sales and engineering teams, draft " + n +
                              L", do not forward.rtf - Wordpad（WordPadClass）"
                        : L"C:\\Users\\tester\\Documents\\projects\\lowpane\\notes\\README-" + n +
                              L"-a-long-file-name.txt - Notepad++（Notepad++）";
}

// 150 empty groups in a loop before a back-reference: every search gives up.
std::wstring CaptureHeavyLine(int)
{
    std::wstring groups;
    for (int g = 0; g < 150; ++g) {
        groups += L"()";
    }
    return L"(?:" + groups + L".)*[\\u0001\\u0002]\\1";
}

int PassHits(const std::vector<std::wstring>& labels)
{
    PassHolder pass;
    int hits = 0;
    for (const std::wstring& label : labels) {
        hits += pass.Match(label) == 1;
    }
    return hits;
}

}  // namespace

TEST(KeywordPassBudget, AnOrdinaryLastLineHitsEveryWindowWhateverTheLinesBeforeIt)
{
    struct Case {
        const char* name;
        std::wstring (*line)(int);
    };
    const Case cases[] = {
        {"ordinary lines", OrdinaryLine},
        {"lines that never match", [](int) { return std::wstring(L"[^\\s\\S]"); }},
        {"capture-heavy lines", CaptureHeavyLine},
    };
    // The second spends a few hundred units a title, more than a full
    // file's share of a line, and is still nothing costly.
    const wchar_t* const lastLines[] = {L"(Notepad|Wordpad)", L"^.*(Notepad|Wordpad)"};
    std::vector<std::wstring> titles;
    for (int i = 0; i < 114; ++i) {
        titles.push_back(NotepadOrWordpadTitle(i));
    }
    for (const Case& c : cases) {
        for (const wchar_t* last : lastLines) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(Utf8(last));
            ScratchFolder folder;
            UseProgramFolder(folder.path(), L"tester");
            std::wstring file;
            for (int i = 0; i < kKeywordEntries - 1; ++i) {
                file += c.line(i) + L"\r\n";
            }
            file += std::wstring(last) + L"\r\n";
            ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(file)));
            EXPECT_EQ(114, PassHits(titles));
            // And again from the kept set.
            EXPECT_EQ(114, PassHits(titles));
        }
    }
}

TEST(KeywordPassBudget, AFullFileOfOrdinaryLinesAnswersEveryWindowAsEachLineAloneDoes)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    std::wstring file;
    for (int i = 0; i < kKeywordEntries; ++i) {
        file += OrdinaryLine(i) + L"\r\n";
    }
    ASSERT_TRUE(WriteKeywordFile(KeywordKind::Regex, Utf16LeBytes(file)));
    std::vector<std::wstring> titles;
    for (int i = 0; i < 256; ++i) {
        const std::wstring n = std::to_wstring(i);
        titles.push_back(i % 4 == 0   ? L"Inbox (" + n + L" unread) - tester@example.com - Outlook" +
                                           std::to_wstring(i % 10) + L" " + n + L"（rctrl_renwnd32）"
                         : i % 4 == 1 ? L"Teams" + std::to_wstring(i % 7) + L"42 | General channel | Planning for the " +
                                            L"next quarter（TeamsWebView）"
                         : i % 4 == 2 ? L"Zoom" + std::to_wstring(i % 10) + L" - Meeting " + n +
                                            L" with the sales and engineering teams（ZPContentViewWndClass）"
                                      : L"2024年12月 第" + n + L"回 定例会議 議事録（営業部・開発部 合同）.txt - メモ帳（Notepad）");
    }
    // What the reference (every line compiled and searched alone) answers.
    int expected = 0;
    for (const std::wstring& title : titles) {
        expected += Chained(title);
    }
    EXPECT_GT(expected, 64);
    EXPECT_EQ(expected, PassHits(titles));
}
