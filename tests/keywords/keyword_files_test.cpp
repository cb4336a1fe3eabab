#include <gtest/gtest.h>

#include "keyword_test_support.h"
#include "keywords/keyword_decode.h"
#include "reference_matchers.h"
#include "system/settings.h"

using Entries = std::vector<std::wstring>;

TEST(KeywordFilePath, NamesTheFileByFolderUserSetAndKind)
{
    UseProgramFolder(L"C:\\apps\\lowpane\\", L"alice");
    SetSetting(&AppSettings::CURRENT, 3);
    EXPECT_EQ(L"C:\\apps\\lowpane\\alice_3_keyword.txt", CurrentKeywordFilePath(KeywordKind::Plain));
    EXPECT_EQ(L"C:\\apps\\lowpane\\alice_3_keyword_wc.txt", CurrentKeywordFilePath(KeywordKind::Wildcard));
    EXPECT_EQ(L"C:\\apps\\lowpane\\alice_3_keyword_re.txt", CurrentKeywordFilePath(KeywordKind::Regex));
}

TEST(KeywordFilePath, APathThatDoesNotFitIsRefusedRatherThanCut)
{
    UseProgramFolder(L"C:\\apps\\", L"alice");
    // The folder (8), the user (5), an underscore, at least one digit and _keyword.txt (12) make
    // 27 characters or more, so 24 cannot hold the path.
    wchar_t path[24];
    EXPECT_EQ(0, KeywordFilePath(KeywordKind::Plain, path, 24));
    // A refused path comes back as an empty string as well as a 0, so no caller is left with a
    // shortened name that could mean another file.
    EXPECT_EQ(L'\0', path[0]);
    wchar_t fits[kPathCapacity];
    EXPECT_EQ(1, KeywordFilePath(KeywordKind::Plain, fits, kPathCapacity));
}

TEST(ReadKeywordFile, MissingEmptyAndMarkOnlyFilesGiveNoEntries)
{
    ScratchFolder folder;
    TestKeywordBuffer buffer;
    EXPECT_EQ(0, ReadKeywordFile(folder.file(L"absent.txt").c_str(), buffer.get()));
    EXPECT_TRUE(ReadEntriesOf("").empty());
    EXPECT_TRUE(ReadEntriesOf("\xFF\xFE").empty());
    EXPECT_TRUE(ReadEntriesOf("\xEF\xBB\xBF").empty());
    // 0x1A as the first byte ends the text before any entry. The literal is split because a, b and
    // c are hex digits and would otherwise become part of the escape.
    EXPECT_TRUE(ReadEntriesOf("\x1A" "abc\n").empty());
}

TEST(ReadKeywordFile, AFolderInThePlaceOfTheFileGivesNoEntries)
{
    ScratchFolder folder;
    ASSERT_TRUE(CreateDirectoryW(folder.file(L"dir").c_str(), nullptr));
    TestKeywordBuffer buffer;
    EXPECT_EQ(0, ReadKeywordFile(folder.file(L"dir").c_str(), buffer.get()));
}

// One table row; the name is printed when its check fails. Bytes that hold a NUL need a string
// built with an explicit length, since a plain literal would stop at it.
struct EncodingCase {
    const char* name;
    std::string bytes;
    Entries expected;
};

TEST(ReadKeywordFile, EachEncodingIsReadByItsMark)
{
    const std::wstring japanese = L"メモ帳";
    // A mark counts only at the very start: FF FE after the line feed stays two characters.
    // Without a mark each byte is one character, so the UTF-8 pair C3 A9 gives two. In the
    // odd-length row, 61 00 is the letter a and the single 62 left over is dropped.
    const EncodingCase cases[] = {
        {"UTF-16LE mark", Utf16LeBytes(japanese + L"\nabc"), {japanese, L"abc"}},
        {"UTF-8 mark", Utf8Bytes(japanese + L"\nabc"), {japanese, L"abc"}},
        {"UTF-8 supplementary character", Utf8Bytes(L"a\U0001F600b"), {L"a\U0001F600b"}},
        {"UTF-8 supplementary character after a CR", Utf8Bytes(L"a\r\U0001F600"), {L"a\r\U0001F600"}},
        {"big-endian mark counts as absent", std::string("\xFE\xFF\x00" "a\x00\n", 6), {}},
        {"no mark: bytes are characters 0..255", "caf\xE9\n\xFF\xFE?", {L"caf\u00E9", L"\u00FF\u00FE?"}},
        {"no mark: UTF-8 bytes stay single characters", Utf8Bytes(L"\u00E9", false), {L"\u00C3\u00A9"}},
        {"a single byte", "x", {L"x"}},
        {"half a UTF-16 mark", "\xFF", {L"\u00FF"}},
        {"two thirds of a UTF-8 mark", "\xEF\xBB", {L"\u00EF\u00BB"}},
        {"UTF-16LE odd last byte dropped", std::string("\xFF\xFE" "a\x00" "b", 5), {L"a"}},
    };
    for (const EncodingCase& c : cases) {
        EXPECT_EQ(c.expected, ReadEntriesOf(c.bytes)) << c.name;
    }
}

TEST(ReadKeywordFile, InvalidUtf8BecomesOneReplacementPerBadSequence)
{
    // A sequence that starts well and is cut short gives one U+FFFD: E3 81 before b gives one.
    // Bytes that can't start or continue a valid sequence give one apiece, so C0 AF gives two and
    // F4 90 80 80 four. A line feed after a cut sequence still ends the line.
    const EncodingCase cases[] = {
        {"stray continuation bytes", "\xEF\xBB\xBF" "a\x80\x80" "b", {L"a\uFFFD\uFFFDb"}},
        {"truncated sequence then ASCII", "\xEF\xBB\xBF" "a\xE3\x81" "b", {L"a\uFFFDb"}},
        {"overlong form", "\xEF\xBB\xBF" "\xC0\xAF", {L"\uFFFD\uFFFD"}},
        {"encoded surrogate", "\xEF\xBB\xBF" "\xED\xA0\x80", {L"\uFFFD\uFFFD\uFFFD"}},
        {"above U+10FFFF", "\xEF\xBB\xBF" "\xF4\x90\x80\x80", {L"\uFFFD\uFFFD\uFFFD\uFFFD"}},
        {"truncated at the end", "\xEF\xBB\xBF" "x\xF0\x9F\x98", {L"x\uFFFD"}},
        {"truncated before a line feed", "\xEF\xBB\xBF" "x\xE3\n" "y", {L"x\uFFFD", L"y"}},
    };
    for (const EncodingCase& c : cases) {
        EXPECT_EQ(c.expected, ReadEntriesOf(c.bytes)) << c.name;
    }
}

TEST(ReadKeywordFile, LineEndsAndEndOfText)
{
    // Just the CR directly before an LF goes, so a CR CR LF b gives "a\r" and "b". A final line
    // feed adds no blank entry: "a\n\n\nb\n" gives four entries, not five. In the row with CR
    // before 0x1A, the LF lies behind the end of the text, so the CR stays.
    const EncodingCase cases[] = {
        {"CR LF becomes LF", "one\r\ntwo\r\n", {L"one", L"two"}},
        {"CR LF in UTF-16LE", Utf16LeBytes(L"one\r\ntwo\r\n"), {L"one", L"two"}},
        {"CR LF in UTF-8", Utf8Bytes(L"one\r\ntwo"), {L"one", L"two"}},
        {"lone CR is kept", "a\rb\nc\r", {L"a\rb", L"c\r"}},
        {"CR CR LF keeps the first CR", "a\r\r\nb", {L"a\r", L"b"}},
        {"0x1A ends the text", "one\ntw\x1Ao\nthree\n", {L"one", L"tw"}},
        {"0x1A ends UTF-16LE text", Utf16LeBytes(L"one\ntw\x1Ao\n"), {L"one", L"tw"}},
        {"0x1A after CR", "a\r\x1A\nb", {L"a\r"}},
        {"blank lines are entries", "a\n\n\nb\n", {L"a", L"", L"", L"b"}},
        {"spaces and tabs are kept", " a \t\n", {L" a \t"}},
    };
    for (const EncodingCase& c : cases) {
        EXPECT_EQ(c.expected, ReadEntriesOf(c.bytes)) << c.name;
    }
}

TEST(ReadKeywordFile, ALineLongerThan1023CharactersIsNoEntryAtAll)
{
    EXPECT_EQ(Entries({L"end"}), ReadEntriesOf(std::string(2500, 'x') + "\nend\n"));
    EXPECT_EQ(Entries({L"z"}), ReadEntriesOf(std::string(1024, 'x') + "\r\nz"));
    EXPECT_EQ(Entries({L"a", L"b"}), ReadEntriesOf("a\n" + std::string(1500, 'x') + "\nb"));
    // The limit is in characters, not bytes, and holds for a last line without a line feed too.
    EXPECT_TRUE(ReadEntriesOf(Utf16LeBytes(std::wstring(1024, L'あ'))).empty());

    // A line of exactly 1023 characters is kept, with the empty entry after it.
    const Entries exact = ReadEntriesOf(std::string(1023, 'y') + "\nz");
    // This stops the test on a wrong count, because the lines below would otherwise index past the
    // end of the vector.
    ASSERT_EQ(3u, exact.size());
    EXPECT_EQ(std::wstring(1023, L'y'), exact[0]);
    EXPECT_EQ(L"", exact[1]);
    EXPECT_EQ(L"z", exact[2]);
    // Without a line feed after the 1023 characters, no empty entry follows.
    EXPECT_EQ(Entries({std::wstring(1023, L'y')}), ReadEntriesOf(std::string(1023, 'y')));
}

TEST(ReadKeywordFile, OnlyTheFirst1024EntriesAreRead)
{
    std::string text;
    // 1500 lines overrun the 1024 entries; they are kept in file order, so line1023 is the last
    // one and line1024 onwards is dropped.
    for (int i = 0; i < 1500; ++i) {
        text += "line" + std::to_string(i) + "\r\n";
    }
    const Entries entries = ReadEntriesOf(text);
    ASSERT_EQ(1024u, entries.size());
    EXPECT_EQ(L"line0", entries[0]);
    EXPECT_EQ(L"line1023", entries[1023]);
}

TEST(ReadKeywordFile, BinaryJunkIsReadWithoutHarm)
{
    std::string junk;
    // A fixed seed gives the same junk on each run, so a failure can be repeated.
    unsigned seed = 12345;
    for (int i = 0; i < 300000; i += 2) {
        // A line feed now and then, at an even place so UTF-16 reads it too:
        // lines longer than an entry would be no entries at all.
        if (i % 600 == 0) {
            junk += std::string("\n\0", 2);
            continue;
        }
        for (int half = 0; half < 2; ++half) {
            // The byte comes from bits 16 to 23, because the low bits of a generator of this kind
            // repeat in short cycles.
            seed = seed * 1103515245u + 12345u;
            char byte = static_cast<char>((seed >> 16) & 0xFF);
            junk += byte == 0x1A ? '\0' : byte;  // kept free of 0x1A so the whole block is read
        }
    }
    const std::string marks[] = {"", "\xFF\xFE", "\xEF\xBB\xBF"};
    for (const std::string& mark : marks) {
        const Entries entries = ReadEntriesOf(mark + junk);
        ASSERT_FALSE(entries.empty());
        EXPECT_LE(entries.size(), 1024u);
        for (const std::wstring& entry : entries) {
            EXPECT_LE(entry.size(), 1023u);
            EXPECT_EQ(std::wstring::npos, entry.find(L'\n'));
        }
    }
    // A NUL ends its entry's text, 0x1A the whole file.
    EXPECT_EQ((Entries{L"ab", L"c"}), ReadEntriesOf(std::string("ab\0x\nc\n\x1A\0\0zz\n", 13)));
}

TEST(ReadKeywordFile, AFileHeldWithoutSharingCountsAsAbsent)
{
    ScratchFolder folder;
    const std::wstring path = folder.file(L"held.txt");
    ASSERT_TRUE(WriteFileBytes(path, std::string("abc\n")));
    // Share mode 0 makes other opens for reading fail while this handle lives. The second read,
    // after CloseHandle, shows that the handle was the cause.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    TestKeywordBuffer buffer;
    EXPECT_EQ(0, ReadKeywordFile(path.c_str(), buffer.get()));
    CloseHandle(held);
    EXPECT_EQ(1, ReadKeywordFile(path.c_str(), buffer.get()));
}

TEST(ReadKeywordFile, AJapaneseKeywordHitsThroughMarkedFilesOnly)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path(), L"tester");
    const std::wstring label = L"無題 - メモ帳（Notepad）";
    const std::wstring keyword = L"メモ帳";
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    } cases[] = {
        {"UTF-16LE with mark", Utf16LeBytes(keyword + L"\r\n"), 1},
        {"UTF-8 with mark", Utf8Bytes(keyword + L"\r\n"), 1},
        {"UTF-8 without mark", Utf8Bytes(keyword + L"\r\n", false), 0},
        {"UTF-16LE without mark", Utf16LeBytes(keyword + L"\r\n", false), 0},
    };
    // One buffer serves all rows, and the rows without a mark come after the hits, so an entry
    // left over from the file before would show as a wrong 1.
    TestKeywordBuffer buffer;
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteKeywordFile(KeywordKind::Plain, c.bytes));
        EXPECT_EQ(c.expected, MatchPlainKeywords(label.c_str(), buffer.get())) << c.name;
    }
}

TEST(DecodeKeywordBytes, GivesTheSameEntriesAsTheFile)
{
    const std::string texts[] = {"a\r\nb\rc\n", Utf16LeBytes(L"x\ny"), Utf8Bytes(L"\u3042\n\n"), std::string(3000, 'q')};
    TestKeywordBuffer buffer;
    for (const std::string& text : texts) {
        // The size is passed along because UTF-16 bytes contain NULs, which would end a C string
        // early.
        const int count = DecodeKeywordBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                             buffer.get());
        Entries entries;
        for (int i = 0; i < count; ++i) {
            entries.push_back(buffer.entry(i));
        }
        EXPECT_EQ(ReadEntriesOf(text), entries);
    }
}
