#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>
#include <wchar.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/start_steps.h"
#include "pinning/companion.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"
#include "support/foreign_windows.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "system/settings.h"

namespace {

std::wstring Decimal(unsigned long long value)
{
    return std::to_wstring(value);
}

// The window handle as a plain decimal number, the form in which the command line carries it:
// handle 0x1234 becomes 4660.
std::wstring HandleText(HWND window)
{
    return Decimal(reinterpret_cast<UINT_PTR>(window));
}

// Splits a command line the way the companion's own parser does.
std::vector<std::wstring> ParseArguments(const wchar_t* commandLine)
{
    std::vector<std::wstring> arguments;
    int count = 0;
    // The result is one block holding both the pointers and the strings, so the single LocalFree
    // below releases it all. On failure it is null: the loop is skipped, LocalFree accepts the
    // null and the caller gets an empty list.
    LPWSTR* parts = CommandLineToArgvW(commandLine, &count);
    for (int i = 0; parts && i < count; ++i) {
        arguments.push_back(parts[i]);
    }
    LocalFree(parts);
    return arguments;
}

// Pins by hand: the table as RegisterWindow leaves it, without attaching.
void SetPinnedWindows(const std::vector<HWND>& windows)
{
    for (HWND window : windows) {
        RegisteredWindow entry = {};
        entry.handle = window;
        ASSERT_EQ(1, InsertRegisteredWindow(entry));
    }
}

class Companion : public testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFolder(folder_.path());
        companionExe_ = InstallCompanion(folder_.path());
        ASSERT_TRUE(FileExists(companionExe_));
        ASSERT_TRUE(host_.running());
        SetWindows10OrLater(1);
        HandPinningItsSetUp();
        SetSetting(&AppSettings::VIRTUAL_DESKTOP, 1);
        HandPinningItsSetUp();
    }

    // Runs before the members are destroyed, so the companions have been told to end while the
    // folder they run from still exists.
    void TearDown() override { EndAllCompanions(); }

    HWND Pinned(const std::wstring& title)
    {
        // A failed creation is reported but does not stop the test here, since an ASSERT cannot be
        // used in a function that returns a value.
        HWND window = host_.Create(title);
        EXPECT_NE(nullptr, window);
        return window;
    }

    // Reads the records anew on each call, so a vector kept from an earlier call does not show
    // later changes.
    std::vector<CompanionRecord> Records() const { return CompanionRecords(companionExe_); }

    // The records whose handle argument names `window`.
    std::vector<CompanionRecord> RecordsFor(HWND window) const
    {
        std::vector<CompanionRecord> found;
        for (const CompanionRecord& record : Records()) {
            // Argument 0 is the program path and argument 1 the handle. The size check comes first
            // so that a record with fewer arguments is passed over and not read beyond its end.
            if (record.arguments.size() >= 2 && record.arguments[1] == HandleText(window)) {
                found.push_back(record);
            }
        }
        return found;
    }

    // Lets a wrongly started companion show up before counting.
    void Settle() { PumpMessagesFor(1500); }

    // Members are destroyed in reverse order, so the folder outlives the window host.
    ScratchFolder folder_;
    std::wstring companionExe_;
    ForeignWindowHost host_;
};

TEST_F(Companion, StartsWithPathHandleProcessIdAndTitle)
{
    HWND window = Pinned(L"Meeting notes");
    LaunchCompanion(window);

    ASSERT_TRUE(WaitForCompanionCount(companionExe_, 1));
    std::vector<CompanionRecord> records = Records();
    ASSERT_EQ(1u, records.size());
    const std::vector<std::wstring> expected = {companionExe_, HandleText(window), Decimal(host_.processId()),
                                                L"Meeting notes"};
    EXPECT_EQ(expected, records[0].arguments);
    EXPECT_EQ(companionExe_, std::wstring(CompanionPath()));
    EXPECT_TRUE(WaitUntil([&] { return FindCompanionWindow(window) != nullptr; }));
}

TEST_F(Companion, NoSecondStartForAWindowThatHasOne)
{
    HWND window = Pinned(L"once");
    LaunchCompanion(window);
    ASSERT_TRUE(WaitForCompanionCount(companionExe_, 1));
    // The repeated launches below have to meet a companion that can already be found, otherwise
    // the test would be about two starts in a row.
    ASSERT_TRUE(WaitUntil([&] { return FindCompanionWindow(window) != nullptr; }));

    LaunchCompanion(window);
    LaunchCompanion(window);
    // A start that must not happen cannot be waited for, so the test allows it time to show and
    // then counts.
    Settle();
    EXPECT_EQ(1u, Records().size());
}

TEST_F(Companion, CloseReachesOnlyThatWindowsCompanionEvenWithTheOptionOff)
{
    HWND first = Pinned(L"first");
    HWND second = Pinned(L"second");
    LaunchCompanion(first);
    LaunchCompanion(second);
    ASSERT_TRUE(WaitForCompanionCount(companionExe_, 2));
    ASSERT_TRUE(WaitUntil([&] { return FindCompanionWindow(first) && FindCompanionWindow(second); }));

    SetSetting(&AppSettings::VIRTUAL_DESKTOP, 0);
    HandPinningItsSetUp();
    CloseCompanion(first);
    ASSERT_EQ(1u, RecordsFor(first).size());
    EXPECT_TRUE(WaitForCompanionClosed(companionExe_, RecordsFor(first)[0].processId));
    Settle();
    ASSERT_EQ(1u, RecordsFor(second).size());
    EXPECT_FALSE(RecordsFor(second)[0].closed);
    EXPECT_NE(nullptr, FindCompanionWindow(second));
}

TEST_F(Companion, CloseWithoutACompanionDoesNothing)
{
    HWND window = Pinned(L"alone");
    CloseCompanion(window);
    Settle();
    EXPECT_TRUE(Records().empty());
    // The pinned window itself must not receive the close when there is no companion to take it.
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(Companion, SyncWithTheOptionOffClosesTheCompanionOfEveryPinnedWindow)
{
    std::vector<HWND> windows = {Pinned(L"a"), Pinned(L"b")};
    SetPinnedWindows(windows);
    SyncCompanions();
    ASSERT_TRUE(WaitForCompanionCount(companionExe_, 2));
    ASSERT_TRUE(WaitUntil([&] { return FindCompanionWindow(windows[0]) && FindCompanionWindow(windows[1]); }));

    SetSetting(&AppSettings::VIRTUAL_DESKTOP, 0);
    HandPinningItsSetUp();
    SyncCompanions();
    for (const CompanionRecord& record : Records()) {
        EXPECT_TRUE(WaitForCompanionClosed(companionExe_, record.processId));
    }
    EXPECT_TRUE(WaitUntil([&] { return !FindCompanionWindow(windows[0]) && !FindCompanionWindow(windows[1]); }));
    EXPECT_EQ(2u, Records().size());
}

TEST_F(Companion, SyncWithTheOptionOnStartsOneForEveryPinnedWindowThatLacksOne)
{
    std::vector<HWND> windows = {Pinned(L"has one"), Pinned(L"lacks one"), Pinned(L"lacks one too")};
    LaunchCompanion(windows[0]);
    ASSERT_TRUE(WaitForCompanionCount(companionExe_, 1));
    ASSERT_TRUE(WaitUntil([&] { return FindCompanionWindow(windows[0]) != nullptr; }));

    // The window that already has a companion is in the table too, so a sync that did not look
    // first would bring the total to four.
    SetPinnedWindows(windows);
    SyncCompanions();
    ASSERT_TRUE(WaitForCompanionCount(companionExe_, 3));
    Settle();
    // Counted for each window as well, because a total of three could also hide two companions for
    // one window and none for another.
    for (HWND window : windows) {
        EXPECT_EQ(1u, RecordsFor(window).size());
    }
    EXPECT_EQ(3u, Records().size());
}

TEST_F(Companion, NothingActsWhileWindows10OrLaterIsClearEvenWithTheOptionInTheFile)
{
    WriteFileBytes(System().SettingsFilePath, std::string("[OPTION]\r\nVIRTUAL_DESKTOP=1\r\n"));
    SetSetting(&AppSettings::VIRTUAL_DESKTOP, 0);
    HandPinningItsSetUp();
    ReadSettings();
    ASSERT_EQ(1, System().Settings.VIRTUAL_DESKTOP);
    SetWindows10OrLater(0);
    HandPinningItsSetUp();

    HWND window = Pinned(L"old windows");
    LaunchCompanion(window);
    SetPinnedWindows({window});
    SyncCompanions();
    Settle();
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(L'\0', CompanionPath()[0]);

    // A companion that runs anyway is left alone.
    DWORD running = StartCompanionDirectly(companionExe_, L"\"" + HandleText(window) + L"\" \"1\" \"x\"");
    ASSERT_NE(0u, running);
    ASSERT_TRUE(WaitForCompanionCount(companionExe_, 1));
    ASSERT_TRUE(WaitUntil([&] { return FindCompanionWindow(window) != nullptr; }));
    CloseCompanion(window);
    SetSetting(&AppSettings::VIRTUAL_DESKTOP, 0);
    HandPinningItsSetUp();
    SyncCompanions();
    Settle();
    ASSERT_EQ(1u, Records().size());
    EXPECT_FALSE(Records()[0].closed);
}

TEST_F(Companion, MissingFileStartsNothingAndThePathIsBuiltOnce)
{
    ASSERT_TRUE(DeleteFileW(companionExe_.c_str()));
    HWND window = Pinned(L"no companion yet");
    LaunchCompanion(window);
    Settle();
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(companionExe_, std::wstring(CompanionPath()));

    // Built once: a later attempt keeps the first path, and finds the file
    // that has come since under it.
    ScratchFolder elsewhere;
    PinningSetUp setUp = CurrentPinningSetUp();
    wcsncpy_s(setUp.ProgramDirectory, kPathCapacity, elsewhere.path().c_str(), _TRUNCATE);
    SetUpPinning(setUp);
    LaunchCompanion(window);
    Settle();
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(companionExe_, std::wstring(CompanionPath()));

    InstallCompanion(folder_.path());
    LaunchCompanion(window);
    EXPECT_TRUE(WaitForCompanionCount(companionExe_, 1));
    EXPECT_EQ(companionExe_, std::wstring(CompanionPath()));
}

TEST_F(Companion, ImageNameDifferingOnlyInCaseIsNoCompanion)
{
    HWND window = Pinned(L"case");
    // A separate folder is needed because Windows file names ignore case, so the two spellings
    // could not stand side by side as two files.
    ScratchFolder otherFolder;
    const std::wstring variant = InstallCompanionAs(otherFolder.path(), L"Virtual_Desktop.exe");
    ASSERT_TRUE(FileExists(variant));
    ASSERT_NE(0u, StartCompanionDirectly(variant, L"\"" + HandleText(window) + L"\" \"1\" \"case\""));
    ASSERT_TRUE(WaitForCompanionCount(variant, 1));
    // Gives the variant's window time to open, so that finding nothing is due to its name and not
    // to looking too early.
    PumpMessagesFor(300);
    EXPECT_EQ(nullptr, FindCompanionWindow(window));

    LaunchCompanion(window);
    EXPECT_TRUE(WaitForCompanionCount(companionExe_, 1));
    EXPECT_TRUE(WaitUntil([&] { return FindCompanionWindow(window) != nullptr; }));
    // Ends the variant before otherFolder goes out of scope, which happens before TearDown runs.
    EndAllCompanions();
}

TEST_F(Companion, CompanionWindowIsKnownByTheLeadingNumberOfItsTitle)
{
    HWND window = Pinned(L"titles");
    const std::wstring digits = HandleText(window);
    struct Case {
        std::wstring title;
        bool found;
    };
    // The number is read from the front of the title and may be followed by anything. For handle
    // 4660 the titles "4660", "4660 companion" and "4660x" match, while "companion 4660", "x4660"
    // and "4661" do not.
    const Case cases[] = {
        {digits, true},
        {digits + L" companion", true},
        {digits + L"x", true},
        {L"companion " + digits, false},
        {L"x" + digits, false},
        {HandleText(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(window) + 1)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.title));
        // The fourth argument sets the title of the companion's window, so it can differ from the
        // handle in the first.
        ASSERT_NE(0u, StartCompanionDirectly(companionExe_, L"\"" + digits + L"\" \"1\" \"t\" \"" + c.title + L"\""));
        // Waits by window class, because whether the title is recognised is the very thing under
        // test.
        ASSERT_TRUE(WaitUntil([&] { return !TopLevelWindowsOf(0, L"LowpaneCompanionStandIn").empty(); }));
        PumpMessagesFor(200);
        EXPECT_EQ(c.found, FindCompanionWindow(window) != nullptr);
        // Without this the next case could find the window of the previous one.
        EndAllCompanions();
    }
}

TEST_F(Companion, AwkwardTitlesReachTheCompanionUnchangedAsOneArgument)
{
    // Quotes, and backslashes in front of a quote or at the end, are what the parser treats
    // specially. The empty title must still arrive as an argument, and the last one shows whether
    // a title is ever used as a format string.
    const std::wstring titles[] = {
        L"say \"hi\"",
        L"ends in a backslash\\",
        L"ends in two\\\\",
        L"C:\\dir\\\\\"quoted\\\"",
        L"\"",
        L"\\\"",
        L"  spaces  and\ttab  ",
        L"",
        L"日本語の\"タイトル\" \\",
        L"%ls %d",
    };
    for (const std::wstring& title : titles) {
        SCOPED_TRACE(Utf8(title));
        HWND window = Pinned(title);
        ASSERT_EQ(title, WindowText(window));
        // Companions of earlier titles have left their records, so each round waits for one more
        // than before.
        const size_t before = Records().size();
        LaunchCompanion(window);
        ASSERT_TRUE(WaitForCompanionCount(companionExe_, before + 1));
        std::vector<CompanionRecord> records = RecordsFor(window);
        ASSERT_EQ(1u, records.size());
        ASSERT_EQ(4u, records[0].arguments.size());
        EXPECT_EQ(title, records[0].arguments[3]);
    }
}

TEST_F(Companion, VeryLongTitleIsCutAndStaysOneArgument)
{
    std::wstring title;
    // The pattern is eight characters long, so 125 rounds give exactly 1000 and the resize below
    // leaves the text as it is.
    while (title.size() < 1000) {
        title += L"ab\\\"c\\\\ ";
    }
    title.resize(1000);
    HWND window = Pinned(title);
    ASSERT_EQ(title, WindowText(window));
    LaunchCompanion(window);
    ASSERT_TRUE(WaitForCompanionCount(companionExe_, 1));
    std::vector<CompanionRecord> records = Records();
    ASSERT_EQ(1u, records.size());
    ASSERT_EQ(4u, records[0].arguments.size());
    const std::wstring& received = records[0].arguments[3];
    // The exact length of the cut is left open: the test asks for more than 200 characters, fewer
    // than the full 1000, and an unaltered beginning.
    EXPECT_GT(received.size(), 200u);
    EXPECT_LT(received.size(), title.size());
    EXPECT_EQ(title.substr(0, received.size()), received);
}

// The command line on its own, as the companion's parser reads it.
TEST(CompanionCommandLine, QuotesTheTitleSoTheParserGivesItBack)
{
    const HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234));
    struct Case {
        const wchar_t* title;
        const wchar_t* quoted;  // the command line after the process id
    };
    // Backslashes are doubled just where a quote or the closing mark follows. In x\"y the one
    // backslash becomes two and the quote adds its own, making three before it, while a\b\\c
    // passes through unchanged.
    const Case cases[] = {
        {L"plain", L"\"plain\""},
        {L"a \"b\" c", L"\"a \\\"b\\\" c\""},
        {L"end\\", L"\"end\\\\\""},
        {L"end\\\\", L"\"end\\\\\\\\\""},
        {L"x\\\"y", L"\"x\\\\\\\"y\""},
        {L"a\\b\\\\c", L"\"a\\b\\\\c\""},
        {L"", L"\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.title));
        wchar_t line[1024];
        ASSERT_TRUE(BuildCompanionCommandLine(L"C:\\p q\\virtual_desktop.exe", window, 42, c.title, line, 1024));
        EXPECT_EQ(std::wstring(L"\"C:\\p q\\virtual_desktop.exe\" \"4660\" \"42\" ") + c.quoted, line);
        const std::vector<std::wstring> expected = {L"C:\\p q\\virtual_desktop.exe", L"4660", L"42", c.title};
        EXPECT_EQ(expected, ParseArguments(line));
    }
}

TEST(CompanionCommandLine, HandleIsPrintedAsAnUnsignedDecimal)
{
    // The top bit is set in both widths, so signed printing would show a minus sign. In 64 bits
    // the text must be 18446744071562072628 and not -2147478988. The process id is the largest
    // 32-bit value for the same reason.
    const UINT_PTR value = sizeof(UINT_PTR) == 8 ? static_cast<UINT_PTR>(0xFFFFFFFF80001234ull) : 0x80001234u;
    wchar_t line[1024];
    ASSERT_TRUE(BuildCompanionCommandLine(L"C:\\c.exe", reinterpret_cast<HWND>(value), 4294967295u, L"t", line,
                                          1024));
    const std::wstring handle = std::to_wstring(static_cast<unsigned long long>(value));
    EXPECT_EQ(L"\"C:\\c.exe\" \"" + handle + L"\" \"4294967295\" \"t\"", std::wstring(line));
}

TEST(CompanionCommandLine, TooLongTitleIsCutWithoutBreakingItsQuoting)
{
    const HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234));
    const std::wstring head = L"\"C:\\p.exe\" \"4660\" \"42\" \"";
    struct Case {
        const wchar_t* title;
        size_t room;  // characters left for the quoted title before its closing mark
        const wchar_t* tail;
    };
    const Case cases[] = {
        {L"abc", 3, L"abc\""},
        {L"abcd", 3, L"abc\""},
        {L"a\"b", 3, L"a\\\"\""},
        {L"a\"b", 2, L"a\""},
        {L"ab\\", 3, L"ab\""},
        {L"a\\\\b", 3, L"a\\\\\""},
        {L"\\\\\\\\b", 6, L"\\\\\\\\b\""},
        {L"a\U0001F600", 2, L"a\""},
        {L"\"x", 1, L"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.title) + " room " + std::to_string(c.room));
        // The two extra characters are the closing mark and the terminator.
        const size_t capacity = head.size() + c.room + 2;
        // The cells start as '#' and not as zero, so the terminator found later was written by the
        // builder. The 16 beyond the stated capacity take up a small overrun.
        std::vector<wchar_t> line(capacity + 16, L'#');
        ASSERT_TRUE(BuildCompanionCommandLine(L"C:\\p.exe", window, 42, c.title, line.data(), capacity));
        const std::wstring built(line.data());
        EXPECT_EQ(head + c.tail, built);
        EXPECT_LT(built.size(), capacity);
        std::vector<std::wstring> arguments = ParseArguments(line.data());
        ASSERT_EQ(4u, arguments.size());
        // Position 0 means the argument is a beginning of the title. An empty argument also gives
        // 0, which the case with room 1 relies on.
        EXPECT_EQ(0u, std::wstring(c.title).find(arguments[3]));
    }
}

TEST(CompanionCommandLine, NoRoomForTheFixedPartGivesNothing)
{
    wchar_t line[16];
    // The path alone is 34 characters, more than the whole buffer. Unlike the title, it is not cut
    // to fit.
    EXPECT_FALSE(BuildCompanionCommandLine(L"C:\\a\\long\\path\\virtual_desktop.exe",
                                           reinterpret_cast<HWND>(static_cast<UINT_PTR>(1)), 1, L"t", line, 16));
    // The buffer is left as an empty string, so no half-written command line remains in it.
    EXPECT_EQ(L'\0', line[0]);
}

}  // namespace
