/*
 * Pins down the text form of one recorded window from both sides: what FormatRecordLine writes and
 * what ParseRecordLine accepts. Most cases start from one sample, the entry Notepad() and its text
 * kNotepadLine, and NotepadWith swaps a single field and computes the check anew, so a refusal is
 * due to the field and not to the check. Round trips add extreme and generated entries, and the
 * last test takes the number parser on its own. The handles are plain numbers and no window is
 * created, so the tests do not depend on each other or on a desktop.
 */
#include <gtest/gtest.h>

#include <ctype.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "pinning/pinned_record_line.h"
#include "support/record_lines.h"
#include "support/test_support.h"

// A window's line of the record: records left behind by a crash are read
// back by the next start, of this version or a later one, so the format
// stays byte for byte what it is; anything else on a line names no window.
namespace {

// A maximized tool window with a Japanese title, and its line as written.
RegisteredWindow Notepad()
{
    RegisteredWindow entry = {};
    entry.handle = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1a2b3c));
    entry.processId = 4242;
    // The top bit makes this LONG negative. The line writes the bits as unsigned hex, 80000080,
    // and not as a number with a sign.
    entry.savedExStyle = static_cast<LONG>(0x80000000u | WS_EX_TOOLWINDOW);
    entry.savedStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    entry.processStart = 0x1d9a2b3c4d5e6f7ull;
    wcscpy_s(entry.className, L"Notepad");
    entry.placement.length = sizeof(WINDOWPLACEMENT);
    entry.placement.flags = WPF_RESTORETOMAXIMIZED;
    entry.placement.showCmd = SW_SHOWMAXIMIZED;
    // Minimized windows and windows on a screen to the left have negative coordinates, so the
    // sample carries some. They are written in decimal with a sign.
    entry.placement.ptMinPosition = POINT{-32000, -32000};
    entry.placement.ptMaxPosition = POINT{-1, -1};
    entry.placement.rcNormalPosition = RECT{-120, 40, 300, 260};
    return entry;
}
const wchar_t kNotepadTitle[] = L"メモ - A";
// Handle, styles and process start are in hex, the other numbers in decimal. Texts are four hex
// digits for each UTF-16 unit, so no space or line break in a title can split the line: the title
// begins 30e1 30e2 0020. The last field is the check over everything before it.
const char kNotepadLine[] =
    "W 1a2b3c 4242 80000080 10cf0000 2 3 -32000 -32000 -1 -1 -120 40 300 260 30e130e20020002d00200041 "
    "1d9a2b3c4d5e6f7 004e006f00740065007000610064 a0e85275";

// `units` UTF-16 units of "あ" as a line writes them.
std::string HexUnits(size_t units)
{
    std::string text;
    for (size_t i = 0; i < units; ++i) {
        text += "3042";
    }
    return text;
}

// The Notepad line with one field changed and a right check.
std::string NotepadWith(RecordLineField field, const std::string& text)
{
    // RewrittenLine also renews the check; with the old one, each changed line would be refused
    // for its check alone.
    return RewrittenLine(kNotepadLine, {{field, text}});
}

// Compares what a line carries and leaves out the rest, such as the thread, the job and the title
// kept in the entry. The class name is wrapped in a wstring because comparing the two arrays would
// compare addresses.
bool SameEntry(const RegisteredWindow& a, const RegisteredWindow& b)
{
    const WINDOWPLACEMENT& p = a.placement;
    const WINDOWPLACEMENT& q = b.placement;
    return a.handle == b.handle && a.processId == b.processId && a.place == b.place && a.savedExStyle == b.savedExStyle &&
           a.savedStyle == b.savedStyle && a.processStart == b.processStart &&
           std::wstring(a.className) == b.className && p.flags == q.flags && p.showCmd == q.showCmd &&
           p.ptMinPosition.x == q.ptMinPosition.x && p.ptMinPosition.y == q.ptMinPosition.y &&
           p.ptMaxPosition.x == q.ptMaxPosition.x && p.ptMaxPosition.y == q.ptMaxPosition.y &&
           EqualRect(&p.rcNormalPosition, &q.rcNormalPosition);
}

struct LineCase {
    const char* name;
    std::string line;
    bool read;
};

// A handle has as many bits as a pointer, so whether a handle above ffffffff is read depends on
// the build.
constexpr bool kHandlesOf64Bits = sizeof(UINT_PTR) == 8;

}  // namespace

TEST(RecordLine, IsWrittenByteForByteAsRecordsOnDiskHoldIt)
{
    EXPECT_EQ(kNotepadLine, FormatRecordLine(Notepad(), kNotepadTitle));
    std::vector<std::string> fields = RecordFields(kNotepadLine);
    // Takes off the check so that LineWithCheck can work it out again from the remaining fields
    // and arrive at the same line.
    fields.pop_back();
    EXPECT_EQ(kNotepadLine, LineWithCheck(fields)) << "the check is FNV-1a over the line before it";
    RegisteredWindow bare = Notepad();
    // An empty class is written as "-" just like an empty title, but only the title is read back
    // that way: the case "no class" further down is refused.
    bare.className[0] = L'\0';
    EXPECT_EQ(
        "W 1a2b3c 4242 80000080 10cf0000 2 3 -32000 -32000 -1 -1 -120 40 300 260 - 1d9a2b3c4d5e6f7 - def8d80c",
        FormatRecordLine(bare, L""))
        << "empty texts are written as -";
}

TEST(RecordLine, AWrittenLineReadsBackAsTheSameWindowAndTitle)
{
    RegisteredWindow extremes = Notepad();
    extremes.handle = reinterpret_cast<HWND>(~static_cast<UINT_PTR>(0));
    extremes.processId = 0xFFFFFFFFu;
    extremes.savedExStyle = -1;
    extremes.savedStyle = LONG_MIN;
    extremes.processStart = ~0ull;
    // The placement's flags use the low bits only; the place is written above them.
    extremes.placement.flags = 0xFFFFu;
    // Lifted is written as 2 above the low 16 bits, so with flags of 0xFFFF the field holds 131072
    // + 65535 = 196607 and both halves must come apart again.
    extremes.place = PinnedPlace::Lifted;
    extremes.placement.showCmd = 0;
    extremes.placement.ptMinPosition = POINT{LONG_MIN, LONG_MAX};
    extremes.placement.ptMaxPosition = POINT{0, 0};
    extremes.placement.rcNormalPosition = RECT{LONG_MIN, LONG_MIN, LONG_MAX, LONG_MAX};
    RegisteredWindow longTexts = Notepad();
    // One unit short of the capacity leaves room for the terminating zero. 0xFFFF is no character,
    // so this also shows that units are carried as numbers and not converted as text.
    const std::wstring longest(kWindowTextCapacity - 1, L'\xFFFF');
    wcscpy_s(longTexts.className, longest.c_str());
    // What the line does not carry: the table notes them anew.
    RegisteredWindow busy = Notepad();
    busy.threadId = 77;
    busy.releaseWanted = true;
    busy.pinnedByHand = true;
    wcscpy_s(busy.title, L"固定したときの題");

    const struct {
        const char* name;
        RegisteredWindow entry;
        std::wstring title;
    } cases[] = {
        {"a maximized tool window", Notepad(), kNotepadTitle},
        {"no title", Notepad(), L""},
        {"every number at its ends", extremes, L"\x0001"},
        {"title and class as long as they can be", longTexts, longest},
        {"a busy window pinned by hand", busy, L"題 (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = FormatRecordLine(c.entry, c.title);
        RecordLine parsed;
        ASSERT_TRUE(ParseRecordLine(line, &parsed)) << line;
        EXPECT_TRUE(SameEntry(c.entry, parsed.entry)) << line;
        EXPECT_EQ(Utf8(c.title), Utf8(parsed.title));
        // The length is not in the line; the reader has to fill it in, as Windows expects it in a
        // WINDOWPLACEMENT that is to be set.
        EXPECT_EQ(sizeof(WINDOWPLACEMENT), parsed.entry.placement.length);
        EXPECT_EQ(0u, parsed.entry.threadId);
        EXPECT_EQ(0u, parsed.entry.job);
        EXPECT_FALSE(parsed.entry.releaseWanted);
        EXPECT_FALSE(parsed.entry.pinnedByHand);
        EXPECT_EQ(L'\0', parsed.entry.title[0]) << "the recorded title is the line's, not the entry's";
    }
}

// Checks with leading zeros, texts of every length and units of every value.
TEST(RecordLine, GeneratedLinesReadBackAndAreWrittenAgainTheSame)
{
    // A fixed seed gives the same 2000 lines in every run, so a failure can be repeated.
    unsigned long long seed = 20261221;
    auto next = [&seed] {
        // The unsigned product wraps around at 64 bits, which is the modulus this generator works
        // with. Its low bits repeat after short periods, so the lowest 16 are shifted out and 48
        // remain.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 16;
    };
    auto text = [&next](size_t least) {
        std::wstring units;
        // The length runs from `least` to kWindowTextCapacity - 1 and is drawn once, before the
        // loop. The class asks for at least 1 unit, because a line without a class is not read.
        for (size_t length = least + next() % (kWindowTextCapacity - least); units.size() < length;) {
            // 1 to 0xFFFF, never 0, which would end the text early when it is copied into the
            // entry. Halves of surrogate pairs turn up alone and must survive as well.
            units.push_back(static_cast<wchar_t>(1 + next() % 0xFFFF));
        }
        return units;
    };
    int leadingZeros = 0;
    for (int round = 0; round < 2000; ++round) {
        RegisteredWindow entry = {};
        // From 1 to 0xFFFFFFFE: zero is refused as a handle, and the upper end fits builds with
        // handles of 32 bits.
        entry.handle = reinterpret_cast<HWND>(static_cast<UINT_PTR>(1 + next() % 0xFFFFFFFEu));
        entry.processId = static_cast<DWORD>(next());
        entry.savedExStyle = static_cast<LONG>(next());
        entry.savedStyle = static_cast<LONG>(next());
        entry.processStart = next() << (next() % 24);
        // Stays within the low 16 bits, since the bits above them are read as the window's place.
        entry.placement.flags = static_cast<UINT>(next() % 8);
        entry.placement.showCmd = static_cast<UINT>(next() % 12);
        entry.placement.ptMinPosition = POINT{static_cast<LONG>(next()), static_cast<LONG>(next())};
        entry.placement.ptMaxPosition = POINT{static_cast<LONG>(next() % 4000) - 2000, -1};
        entry.placement.rcNormalPosition =
            RECT{static_cast<LONG>(next()), static_cast<LONG>(next()), static_cast<LONG>(next()), 0};
        wcscpy_s(entry.className, text(1).c_str());
        const std::wstring title = text(0);

        const std::string line = FormatRecordLine(entry, title);
        RecordLine parsed;
        ASSERT_TRUE(ParseRecordLine(line, &parsed)) << line;
        ASSERT_TRUE(SameEntry(entry, parsed.entry)) << line;
        ASSERT_EQ(title, parsed.title) << line;
        ASSERT_EQ(line, FormatRecordLine(parsed.entry, parsed.title));
        // About one check in sixteen should begin with a zero, some 125 of the 2000. A writer that
        // dropped leading zeros would give a check of fewer than eight digits, and the count shows
        // that such lines did occur.
        leadingZeros += RecordFields(line)[kLineCheck][0] == '0' ? 1 : 0;
    }
    EXPECT_GT(leadingZeros, 0) << "some checks begin with a zero";
}

TEST(RecordLine, APlaceAwayFromTheHostIsWrittenAboveThePlacementFlags)
{
    RegisteredWindow lifted = Notepad();
    lifted.place = PinnedPlace::Lifted;
    const std::string line = FormatRecordLine(lifted, kNotepadTitle);
    // The placement's own flag is 2 and Lifted adds 2 * 65536 = 131072, together 131074.
    EXPECT_EQ(NotepadWith(kLineFlags, "131074"), line) << "2 | 2 << 16";
    RecordLine parsed;
    ASSERT_TRUE(ParseRecordLine(line, &parsed));
    EXPECT_EQ(PinnedPlace::Lifted, parsed.entry.place);
    EXPECT_EQ(static_cast<UINT>(WPF_RESTORETOMAXIMIZED), parsed.entry.placement.flags);

    // A line written before places were kept: under the host.
    ASSERT_TRUE(ParseRecordLine(kNotepadLine, &parsed));
    EXPECT_EQ(PinnedPlace::UnderHost, parsed.entry.place);
    // One this version does not know is still a place away from the host.
    ASSERT_TRUE(ParseRecordLine(NotepadWith(kLineFlags, "4294967295"), &parsed));
    // 4294967295 has all 32 bits set: the upper half is a place without a name here, the lower
    // half is the flags. Reading it as UnderHost would treat a window that stood elsewhere as one
    // on the desktop.
    EXPECT_NE(PinnedPlace::UnderHost, parsed.entry.place);
    EXPECT_EQ(0xFFFFu, parsed.entry.placement.flags);
}

TEST(RecordLine, ReadsTheFieldsOfTheLineAsWritten)
{
    RecordLine parsed;
    ASSERT_TRUE(ParseRecordLine(kNotepadLine, &parsed));
    const RegisteredWindow& entry = parsed.entry;
    EXPECT_EQ(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1a2b3c)), entry.handle);
    EXPECT_EQ(4242u, entry.processId);
    EXPECT_EQ(static_cast<LONG>(0x80000080u), entry.savedExStyle);
    EXPECT_EQ(static_cast<LONG>(0x10cf0000), entry.savedStyle);
    EXPECT_EQ(2u, entry.placement.flags);
    EXPECT_EQ(3u, entry.placement.showCmd);
    EXPECT_EQ(-32000, entry.placement.ptMinPosition.x);
    EXPECT_EQ(-1, entry.placement.ptMaxPosition.y);
    EXPECT_EQ(-120, entry.placement.rcNormalPosition.left);
    EXPECT_EQ(260, entry.placement.rcNormalPosition.bottom);
    EXPECT_EQ(Utf8(kNotepadTitle), Utf8(parsed.title));
    EXPECT_EQ(0x1d9a2b3c4d5e6f7ull, entry.processStart);
    EXPECT_EQ(L"Notepad", std::wstring(entry.className));

    // Twenty digits is the longest number read, as many as the largest 64-bit value has. Leading
    // zeros count toward them.
    ASSERT_TRUE(ParseRecordLine(NotepadWith(kLineProcessId, "00000000000000004242"), &parsed));
    EXPECT_EQ(4242u, parsed.entry.processId) << "leading zeros";
    // Accepted although FormatRecordLine writes a plain 0, so a line that can be read is not
    // always the line that would be written.
    ASSERT_TRUE(ParseRecordLine(NotepadWith(kLineLeft, "-0"), &parsed));
    EXPECT_EQ(0, parsed.entry.placement.rcNormalPosition.left);
}

// Each line with a right check unless the case is about the check.
TEST(RecordLine, ReadsOnlyWholeLinesOfItsOwnFormat)
{
    const std::vector<std::string> notepad = RecordFields(kNotepadLine);
    const std::vector<std::string> withoutCheck(notepad.begin(), notepad.end() - 1);
    // Written before the line carried the process's start and the class.
    const std::vector<std::string> older(notepad.begin(), notepad.begin() + kLineProcessStart);
    std::vector<std::string> withExtra = withoutCheck;
    // Stands after the class and gets a right check, so only the number of fields can give the
    // line away.
    withExtra.push_back("0");
    std::string upperCheck = notepad[kLineCheck];
    for (char& c : upperCheck) {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    // Without a letter in it, the upper-case check would equal the right one and the case below
    // would expect a good line to be refused.
    ASSERT_NE(upperCheck, notepad[kLineCheck]) << "the check has a letter to change";
    // Everything up to the check, with the space before it.
    const std::string beforeCheck =
        std::string(kNotepadLine).substr(0, strlen(kNotepadLine) - notepad[kLineCheck].size());
    std::string wrongCheck = notepad[kLineCheck];
    // Changes the last of the eight digits, here 5 to 0, and any digit would do: the check must
    // match whole.
    wrongCheck[7] = wrongCheck[7] == '0' ? '1' : '0';
    // Begins like a real line so that the first word is not what fails. The bytes that follow take
    // 200 different values, a zero among them at i = 77 (77 * 73 + 11 = 22 * 256), so the reader
    // meets a zero inside the string.
    std::string garbage = "W ";
    for (int i = 0; i < 200; ++i) {
        garbage += static_cast<char>((i * 73 + 11) & 0xFF);
    }

    // Limits come in pairs, the last value that is read and the first that is not, such as process
    // ids 4294967295 and 4294967296. The changed digit sits at position 9, the first of the
    // process id: 4242 becomes 3242 under the old check, so the line is refused although each
    // field is well formed.
    const LineCase cases[] = {
        {"the line as written", kNotepadLine, true},
        {"a line without a title", NotepadWith(kLineTitle, "-"), true},
        {"a title of the most units a window's text has", NotepadWith(kLineTitle, HexUnits(kWindowTextCapacity - 1)),
         true},
        {"numbers of twenty digits", NotepadWith(kLineProcessId, "00000000000000004242"), true},
        {"the largest process id", NotepadWith(kLineProcessId, "4294967295"), true},
        {"the largest style", NotepadWith(kLineStyle, "ffffffff"), true},
        {"the largest flags", NotepadWith(kLineFlags, "4294967295"), true},
        {"the ends of a coordinate",
         RewrittenLine(kNotepadLine, {{kLineMinX, "-2147483648"}, {kLineMinY, "2147483647"}}), true},
        {"the largest process start", NotepadWith(kLineProcessStart, "ffffffffffffffff"), true},
        {"a handle of 32 bits", NotepadWith(kLineHandle, "ffffffff"), true},
        {"a handle of 64 bits, on 64-bit Windows only", NotepadWith(kLineHandle, "ffffffffffffffff"), kHandlesOf64Bits},

        {"a changed digit", std::string(kNotepadLine).replace(9, 1, "3"), false},
        {"a wrong check", beforeCheck + wrongCheck, false},
        {"the check in upper case", beforeCheck + upperCheck, false},
        {"a check of nine digits", beforeCheck + "0" + notepad[kLineCheck], false},
        {"no check", beforeCheck.substr(0, beforeCheck.size() - 1), false},
        {"cut short", std::string(kNotepadLine).substr(0, strlen(kNotepadLine) - 1), false},
        {"the older format without process start and class", LineWithCheck(older), false},
        {"a field more", LineWithCheck(withExtra), false},
        {"a space at the end", std::string(kNotepadLine) + " ", false},
        {"a carriage return at the end", std::string(kNotepadLine) + "\r", false},
        {"an empty field", NotepadWith(kLineFlags, ""), false},
        {"an empty title field", NotepadWith(kLineTitle, ""), false},
        {"another first word", NotepadWith(kLineWord, "w"), false},
        {"a handle of zero", NotepadWith(kLineHandle, "0"), false},
        {"a handle in upper case", NotepadWith(kLineHandle, "1A2B3C"), false},
        {"a handle written 0x", NotepadWith(kLineHandle, "0x1a2b3c"), false},
        {"a handle beyond 64 bits", NotepadWith(kLineHandle, "10000000000000000"), false},
        {"a handle beyond 32 bits, read on 64-bit Windows only", NotepadWith(kLineHandle, "100000000"),
         kHandlesOf64Bits},
        {"a process id in hex", NotepadWith(kLineProcessId, "10a2"), false},
        {"a process id beyond 32 bits", NotepadWith(kLineProcessId, "4294967296"), false},
        {"a number of twenty-one digits", NotepadWith(kLineProcessId, "000000000000000004242"), false},
        {"a style with a sign", NotepadWith(kLineStyle, "-10cf0000"), false},
        {"an extended style beyond 32 bits", NotepadWith(kLineExStyle, "100000000"), false},
        {"a show command beyond 32 bits", NotepadWith(kLineShowCmd, "4294967296"), false},
        {"a coordinate with a plus sign", NotepadWith(kLineTop, "+40"), false},
        {"a coordinate below the least", NotepadWith(kLineMinX, "-2147483649"), false},
        {"a coordinate above the most", NotepadWith(kLineRight, "2147483648"), false},
        {"a coordinate that is only a sign", NotepadWith(kLineBottom, "-"), false},
        {"a coordinate with two signs", NotepadWith(kLineBottom, "--260"), false},
        {"a title longer than a window's text", NotepadWith(kLineTitle, HexUnits(kWindowTextCapacity)), false},
        {"a title cut inside a unit", NotepadWith(kLineTitle, "30e130e"), false},
        {"a title in upper case", NotepadWith(kLineTitle, "30E1"), false},
        {"a process start beyond 64 bits", NotepadWith(kLineProcessStart, "10000000000000000"), false},
        {"a process start with a sign", NotepadWith(kLineProcessStart, "-1"), false},
        {"no class", NotepadWith(kLineClass, "-"), false},
        {"a class longer than a window's class", NotepadWith(kLineClass, HexUnits(kWindowTextCapacity)), false},
        {"the record's first line", "LOWPANE_PINNED_WINDOWS 4242 1d9a2b3c4d5e6f7", false},
        {"an empty line", "", false},
        {"another program's text", "W 10 20 30", false},
        {"bytes of no text", garbage, false},
    };
    for (const LineCase& c : cases) {
        RecordLine parsed;
        EXPECT_EQ(c.read, ParseRecordLine(c.line, &parsed)) << c.name << ": " << c.line;
    }
}

// Where the window stood, in the flags field above the placement's own.
TEST(RecordLine, CarriesThePlaceOfTheWindowAboveThePlacementFlags)
{
    // The place is the field divided by 65536: 0 for 2, 1 for 65538 and 2 for 131074. The
    // remainder is 2 each time, the sample's own flag. These numbers are in records on disk, so
    // the values of PinnedPlace may not be reordered.
    const struct {
        const char* name;
        PinnedPlace place;
        const char* flagsField;
    } cases[] = {
        {"under the host", PinnedPlace::UnderHost, "2"},
        {"waiting for the shell", PinnedPlace::WaitingForShell, "65538"},
        {"lifted", PinnedPlace::Lifted, "131074"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegisteredWindow entry = Notepad();
        entry.place = c.place;
        const std::string line = FormatRecordLine(entry, kNotepadTitle);
        EXPECT_EQ(c.flagsField, RecordFields(line)[kLineFlags]);
        RecordLine parsed;
        ASSERT_TRUE(ParseRecordLine(line, &parsed));
        EXPECT_EQ(static_cast<int>(c.place), static_cast<int>(parsed.entry.place));
        EXPECT_EQ(static_cast<UINT>(WPF_RESTORETOMAXIMIZED), parsed.entry.placement.flags);
    }
    // A place a later version wrote is still one away from the host; the
    // placement keeps only its own flags.
    for (const char* flags : {"4294967295", "196610"}) {
        SCOPED_TRACE(flags);
        RecordLine parsed;
        ASSERT_TRUE(ParseRecordLine(NotepadWith(kLineFlags, flags), &parsed));
        EXPECT_NE(static_cast<int>(PinnedPlace::UnderHost), static_cast<int>(parsed.entry.place));
        EXPECT_EQ(strtoul(flags, nullptr, 10) & 0xFFFFu, parsed.entry.placement.flags);
    }
}

TEST(RecordLine, ALineThatIsNotReadLeavesWhatItWasToFillAsItWas)
{
    RecordLine parsed;
    // A refused line must not touch the caller's object. The title here differs from the one in
    // the line, so a title stored before the class was checked would show.
    parsed.entry = Notepad();
    parsed.title = L"前の題";
    // Fails at its class, after its title could be read.
    EXPECT_FALSE(ParseRecordLine(NotepadWith(kLineClass, "-"), &parsed));
    EXPECT_EQ(Utf8(L"前の題"), Utf8(parsed.title));
    EXPECT_TRUE(SameEntry(Notepad(), parsed.entry));
}

TEST(RecordNumber, IsDigitsOfItsBaseWithinItsLimit)
{
    // The limit itself is still read: ffff passes a limit of 0xFFFF and 10000, which is 65536,
    // does not. At most twenty digits are allowed whatever the value, so a 1 with nineteen zeros
    // before it is read and with twenty it is not. Signs, spaces, upper-case hex and 0x are
    // refused, though strtoull would take them.
    const struct {
        const char* text;
        int base;
        unsigned long long limit;
        bool read;
        unsigned long long value;
    } cases[] = {
        {"0", 10, 0xFFFFFFFFull, true, 0},
        {"4294967295", 10, 0xFFFFFFFFull, true, 0xFFFFFFFFull},
        {"4294967296", 10, 0xFFFFFFFFull, false, 0},
        {"18446744073709551615", 10, ~0ull, true, ~0ull},
        {"18446744073709551616", 10, ~0ull, false, 0},
        {"00000000000000000001", 10, ~0ull, true, 1},
        {"000000000000000000001", 10, ~0ull, false, 0},
        {"ff", 10, ~0ull, false, 0},
        {"ff", 16, ~0ull, true, 255},
        {"FF", 16, ~0ull, false, 0},
        {"0x10", 16, ~0ull, false, 0},
        {"ffff", 16, 0xFFFF, true, 0xFFFF},
        {"10000", 16, 0xFFFF, false, 0},
        {"ffffffffffffffff", 16, ~0ull, true, ~0ull},
        {"10000000000000000", 16, ~0ull, false, 0},
        {"", 10, ~0ull, false, 0},
        {"-1", 10, ~0ull, false, 0},
        {"+1", 10, ~0ull, false, 0},
        {" 1", 10, ~0ull, false, 0},
        {"1 ", 10, ~0ull, false, 0},
    };
    for (const auto& c : cases) {
        // No case yields 12345, so finding it afterwards shows that a refused text left the output
        // as it was.
        unsigned long long value = 12345;
        const bool read = ParseRecordNumber(c.text, c.base, c.limit, &value);
        EXPECT_EQ(c.read, read) << '"' << c.text << "\" in base " << c.base;
        EXPECT_EQ(c.read ? c.value : 12345, value) << '"' << c.text << "\" in base " << c.base;
    }
}
