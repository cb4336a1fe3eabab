#include <gtest/gtest.h>

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "pinning/registered_windows.h"
#include "support/record_lines.h"
#include "support/scenario_test.h"

// The program's books against the windows: what a start takes back from a
// record, what the end of the session pins again, what a release by the
// user leaves alone.
namespace {

LRESULT Ask(HWND mainWindow, UINT message, WPARAM wParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(mainWindow, message, wParam, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 30000, &result)) {
        return -1;
    }
    return static_cast<LRESULT>(result);
}

class RecordIdentity : public ScenarioTest {
protected:
    // A window of another process pinned by the program, which is then
    // killed: the record names it.
    void PinAndKill(HWND window)
    {
        ASSERT_NO_FATAL_FAILURE(StartAndPin({window}));
        ASSERT_NO_FATAL_FAILURE(KillLeavingPinned({window}));
    }
};

class SessionEndAskedTwice : public ScenarioTest {};
// This file's own: auto_pinning_test.cpp has a parameterised fixture of the
// same name, whose cases run as Ways/ReleasedByTheUser.
class ReleasedByTheUser : public ScenarioTest {};
class SideBySide : public ScenarioTest {};
class KeywordFileChanges : public ScenarioTest {};
class RecordUnwritable : public ScenarioTest {};

}  // namespace

// A stale record (after a crash and a restart of Windows ids repeat) may
// name the shell's own desktop view in the shell's process.
TEST_F(RecordIdentity, ALineNamingTheDesktopViewOfTheShellIsNeverAdoptedNorGivenBack)
{
    ASSERT_NE(nullptr, UseDesktopOfAnotherProcess(L"Progman"));
    HWND view = FindWindowExW(desktop(), nullptr, L"SHELLDLL_DefView", nullptr);
    ASSERT_NE(nullptr, view);
    HWND window = host.Create(L"固定した窓");
    ASSERT_NE(nullptr, window);
    ASSERT_NO_FATAL_FAILURE(PinAndKill(window));

    std::vector<std::string> lines = RecordLines(ReadFileBytes(program.pinnedRecordFile()));
    const int at = LineNaming(lines, window);
    ASSERT_GE(at, 0);
    lines[at] = RewrittenLine(lines[at],
                              {{kLineHandle, HexHandle(view)}, {kLineProcessId, std::to_string(shell().processId())}});
    ASSERT_TRUE(WriteFileBytes(program.pinnedRecordFile(), JoinedRecordLines(lines)));

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_EQ(desktop(), RealParent(view)) << "the desktop's view stays where the shell put it";
    EXPECT_EQ(0, GetWindowLongW(view, GWL_STYLE) & WS_CAPTION);
}

TEST_F(RecordIdentity, ALineNamingAnotherProgramsWidgetUnderTheHostIsNeverAdopted)
{
    // The desktop in a process of its own, as Explorer's: making a child
    // under it waits for its thread.
    ASSERT_NE(nullptr, UseDesktopOfAnotherProcess(L"Progman"));
    HWND window = host.Create(L"固定した窓");
    ASSERT_NE(nullptr, window);
    ASSERT_NO_FATAL_FAILURE(PinAndKill(window));
    // The same program puts a widget of its own on the desktop.
    HWND widget = host.CreateChild(desktop(), L"時計", 10, 10, 80, 40);
    ASSERT_NE(nullptr, widget);
    const WindowStyles widgetBefore = StylesOf(widget);

    std::vector<std::string> lines = RecordLines(ReadFileBytes(program.pinnedRecordFile()));
    const int at = LineNaming(lines, window);
    ASSERT_GE(at, 0);
    lines[at] = RewrittenLine(lines[at], {{kLineHandle, HexHandle(widget)}});
    ASSERT_TRUE(WriteFileBytes(program.pinnedRecordFile(), JoinedRecordLines(lines)));

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_EQ(desktop(), RealParent(widget));
    EXPECT_EQ(widgetBefore, StylesOf(widget));
}

// Process ids repeat: the same id with another start is another process.
TEST_F(RecordIdentity, ALineWhoseProcessStartedAtAnotherTimeIsNotAdopted)
{
    HWND window = host.Create(L"固定した窓");
    ASSERT_NE(nullptr, window);
    ASSERT_NO_FATAL_FAILURE(PinAndKill(window));

    std::vector<std::string> lines = RecordLines(ReadFileBytes(program.pinnedRecordFile()));
    const int at = LineNaming(lines, window);
    ASSERT_GE(at, 0);
    const unsigned long long start = strtoull(RecordFields(lines[at])[kLineProcessStart].c_str(), nullptr, 16);
    ASSERT_NE(0ull, start) << lines[at];
    char earlier[32];
    snprintf(earlier, sizeof earlier, "%llx", start - 10000000ull * 3600);
    lines[at] = RewrittenLine(lines[at], {{kLineProcessStart, earlier}});
    ASSERT_TRUE(WriteFileBytes(program.pinnedRecordFile(), JoinedRecordLines(lines)));

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(Pinned(window)) << "not taken for the window that was pinned";
}

TEST_F(RecordIdentity, ARecordWrittenBeforeTheLastStartOfWindowsIsDroppedWhole)
{
    HWND window = host.Create(L"固定した窓");
    ASSERT_NE(nullptr, window);
    ASSERT_NO_FATAL_FAILURE(PinAndKill(window));

    std::vector<std::string> lines = RecordLines(ReadFileBytes(program.pinnedRecordFile()));
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> header = RecordFields(lines[0]);
    ASSERT_EQ(3u, header.size()) << lines[0];
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    const unsigned long long boot =
        ((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) - GetTickCount64() * 10000ull;
    char before[32];
    snprintf(before, sizeof before, "%llx", boot - 10000000ull * 60);
    lines[0] = header[0] + " " + header[1] + " " + before;
    ASSERT_TRUE(WriteFileBytes(program.pinnedRecordFile(), JoinedRecordLines(lines)));

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(Pinned(window));
}

// Killed between "made layered" and "re-parented": the window is top-level,
// layered, without layered attributes (unseen on Windows).
TEST_F(RecordIdentity, AWindowLeftLayeredWithoutAttributesIsGivenItsRecordedStylesBackAtStart)
{
    HWND window = host.Create(L"途中で止まった窓");
    ASSERT_NE(nullptr, window);
    const WindowStyles before = StylesOf(window);
    ASSERT_NO_FATAL_FAILURE(PinAndKill(window));
    SetParent(window, nullptr);
    // Taking the style away drops the attributes; giving it back leaves none.
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) & ~WS_EX_LAYERED);
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    ASSERT_TRUE(IsReleased(window));
    BYTE alpha = 0;
    ASSERT_FALSE(GetLayeredWindowAttributes(window, nullptr, &alpha, nullptr));

    ASSERT_TRUE(program.Start());
    EXPECT_TRUE(WaitUntil([&] { return StylesOf(window) == before; }, 5000));
    EXPECT_TRUE(IsReleased(window));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_EQ(before, StylesOf(window));
}

// Restart Manager and retried shutdowns ask more than once before the end
// is cancelled.
TEST_F(SessionEndAskedTwice, EveryWindowGivenBackSinceTheLastEndIsPinnedAgain)
{
    HWND first = host.Create(L"一つ目の窓");
    HWND second = host.Create(L"二つ目の窓");
    ASSERT_NO_FATAL_FAILURE(StartAndPin({first, second}));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));

    EXPECT_EQ(TRUE, Ask(program.main(), WM_QUERYENDSESSION, 0));
    EXPECT_TRUE(IsReleased(first));
    EXPECT_TRUE(IsReleased(second));
    // The second query finds nothing pinned.
    EXPECT_EQ(TRUE, Ask(program.main(), WM_QUERYENDSESSION, 0));
    EXPECT_EQ(0, Ask(program.main(), WM_ENDSESSION, FALSE));
    EXPECT_TRUE(Pinned(first));
    EXPECT_TRUE(Pinned(second));

    // A cancelled end closes the list: the next cancel pins only what its
    // own queries gave back.
    ASSERT_TRUE(program.Choose(KeysForRelease(0)));
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(first) || IsReleased(second); }, 10000));
    HWND released = IsReleased(first) ? first : second;
    HWND pinned = released == first ? second : first;
    EXPECT_EQ(TRUE, Ask(program.main(), WM_QUERYENDSESSION, 0));
    EXPECT_EQ(TRUE, Ask(program.main(), WM_QUERYENDSESSION, 0));
    EXPECT_EQ(0, Ask(program.main(), WM_ENDSESSION, FALSE));
    EXPECT_TRUE(Pinned(pinned));
    EXPECT_TRUE(IsReleased(released)) << "released by the user before the second end";
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(pinned));
}

// A menu command another program posts is the user's release as much as
// the chosen item is: no scan pins the window again.
TEST_F(ReleasedByTheUser, AReleaseCommandPostedFromOutsideSticks)
{
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), std::string("[OPTION]\r\nAUTO_APPLY=1\r\n")));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, L"_keyword.txt"), std::string("Notes\r\n")));
    ASSERT_TRUE(program.Start());
    HWND window = host.Create(L"Notes - posted");
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WaitPinned(window));

    PostCommand(program.main(), ReleaseCommandId(0));
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(window); }, 10000));
    host.SetTitle(window, L"Notes - posted, renamed");
    // A window that appears after it is pinned: the scans have run since.
    HWND sentinel = host.Create(L"Notes sentinel", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 900, 700, 100, 80);
    ASSERT_NE(nullptr, sentinel);
    ASSERT_TRUE(WaitPinned(sentinel));
    PumpMessagesFor(1000);
    EXPECT_TRUE(IsReleased(window));
    ASSERT_TRUE(program.ExitThroughMenu());
}

namespace {

// PinByCandidateCommand for a second program in the same folder.
bool PinWith(HWND mainWindow, DWORD processId, HWND window, HWND desktop)
{
    for (int attempt = 0; attempt < 5 && !IsPinnedTo(window, desktop); ++attempt) {
        const int index = CandidateIndexOf(window);
        if (!OpenAndCancelTrayMenu(mainWindow, processId) || index < 0) {
            continue;
        }
        PostCommand(mainWindow, kCmdCandidateBase + static_cast<unsigned>(index));
        WaitUntil([&] { return IsPinnedTo(window, desktop); }, 3000);
    }
    return IsPinnedTo(window, desktop);
}

int RecordFilesIn(const std::wstring& folder)
{
    WIN32_FIND_DATAW file;
    HANDLE search = FindFirstFileW((folder + L"*_lowpane_pinned*").c_str(), &file);
    int count = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            ++count;
        } while (FindNextFileW(search, &file));
        FindClose(search);
    }
    return count;
}

}  // namespace

// With 多重起動を禁止する off, a second Lowpane started while the first had
// nothing pinned: each keeps its own record, so a kill of the first loses
// none of its windows to the other's rewrites.
TEST_F(SideBySide, TwoLowpanesOfOneFolderNeverShareARecordAndAThirdTakesBackTheKilledOnesWindows)
{
    HWND firstWindow = host.Create(L"一つ目が固定した窓");
    HWND secondWindow = host.Create(L"二つ目が固定した窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 450, 120);
    ASSERT_NE(nullptr, firstWindow);
    ASSERT_NE(nullptr, secondWindow);
    const WindowStyles firstBefore = StylesOf(firstWindow);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), std::string("[OPTION]\r\nMULTIPLE_STARTUP=0\r\n")));
    ASSERT_TRUE(program.Start());
    LowpaneProcess second(program.exe());
    HWND secondMain = second.WaitForMainWindow();
    ASSERT_NE(nullptr, secondMain);
    PumpMessagesFor(500);

    ASSERT_TRUE(Pin(firstWindow));
    ASSERT_TRUE(PinWith(secondMain, second.processId(), secondWindow, desktop()));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    ASSERT_TRUE(OpenAndCancelTrayMenu(secondMain, second.processId()));
    ASSERT_TRUE(program.Kill());

    LowpaneProcess third(program.exe());
    ASSERT_NE(nullptr, third.WaitForMainWindow());
    PumpMessagesFor(500);
    ASSERT_TRUE(third.Close());
    EXPECT_TRUE(IsReleased(firstWindow)) << "the killed one's window was in a record of its own";
    EXPECT_EQ(firstBefore, StylesOf(firstWindow));
    EXPECT_TRUE(Pinned(secondWindow)) << "the running one's windows are left to it";

    ASSERT_TRUE(second.Close());
    EXPECT_TRUE(IsReleased(secondWindow));
    EXPECT_EQ(0, RecordFilesIn(program.folder()));
}

// Each rewrite decides again: once the other Lowpane is gone, the shared
// record is written again, and the own one goes.
TEST_F(SideBySide, ALowpaneLeftAloneWritesTheSharedRecordAgainAtItsNextRewrite)
{
    HWND early = host.Create(L"先に固定した窓");
    HWND late = host.Create(L"後で固定した窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 450, 120);
    ASSERT_NE(nullptr, early);
    ASSERT_NE(nullptr, late);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), std::string("[OPTION]\r\nMULTIPLE_STARTUP=0\r\n")));
    ASSERT_TRUE(program.Start());
    auto other = std::make_unique<LowpaneProcess>(program.exe());
    ASSERT_NE(nullptr, other->WaitForMainWindow());
    PumpMessagesFor(500);

    ASSERT_TRUE(Pin(early));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    const std::wstring own =
        program.folder() + CurrentUserName() + L"_lowpane_pinned_" + std::to_wstring(program.pid()) + L".txt";
    EXPECT_TRUE(FileExists(own));
    EXPECT_FALSE(FileExists(program.pinnedRecordFile()));

    ASSERT_TRUE(other->Close());
    other.reset();
    ASSERT_TRUE(Pin(late));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    const std::string record = ReadFileBytes(program.pinnedRecordFile());
    EXPECT_NE(std::string::npos, record.find("\nW " + HexHandle(early) + " "));
    EXPECT_NE(std::string::npos, record.find("\nW " + HexHandle(late) + " "));
    EXPECT_FALSE(FileExists(own));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_EQ(0, RecordFilesIn(program.folder()));
}

TEST_F(KeywordFileChanges, OtherWordsOfTheSameSizeGivenTheOldWriteTimeBackAreSeenByTheNextPass)
{
    const std::wstring keywords = program.keywordFile(0, L"_keyword.txt");
    ASSERT_TRUE(WriteFileBytes(keywords, std::string("Notes\r\n")));
    const FILETIME old = AnHourAgo();
    ASSERT_TRUE(SetWriteTime(keywords, old));
    ASSERT_TRUE(program.Start());
    HWND first = host.Create(L"Notes 1");
    ASSERT_NE(nullptr, first);
    PostTrayClick(program.main(), WM_MBUTTONUP);
    ASSERT_TRUE(WaitPinned(first));

    ASSERT_TRUE(WriteFileBytes(keywords, std::string("Mates\r\n")));
    ASSERT_TRUE(SetWriteTime(keywords, old));
    HWND mates = host.Create(L"Mates 1", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 450, 120);
    HWND notes = host.Create(L"Notes 2", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 500, 300);
    ASSERT_NE(nullptr, mates);
    ASSERT_NE(nullptr, notes);
    PostTrayClick(program.main(), WM_MBUTTONUP);
    EXPECT_TRUE(WaitPinned(mates)) << "the new words";
    PumpMessagesFor(300);
    EXPECT_FALSE(Pinned(notes)) << "not the old ones";
    ASSERT_TRUE(program.ExitThroughMenu());
}

// A backup program or a virus scanner holds the record, sharing reading
// but not its replacement: the last good record stays while it is held,
// and once it is let go the record is written whole by itself, with no
// change needed. (The balloon that says so is read in-process,
// tests/app/record_trouble_test.cpp.)
TEST_F(RecordUnwritable, TheLastGoodRecordStaysWhileHeldAndIsWrittenWholeSoonAfter)
{
    HWND first = host.Create(L"書けた窓");
    HWND second = host.Create(L"書けなかった窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 450, 120);
    HWND third = host.Create(L"また書けた窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 500, 300);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, third);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(Pin(first));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    ASSERT_TRUE(RecordNames(program, first));

    HANDLE held = CreateFileW(program.pinnedRecordFile().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ASSERT_TRUE(Pin(second));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    EXPECT_TRUE(Responds(program.main()));
    // Longer than a try takes: the tries while it is held change nothing.
    PumpMessagesFor(2 * kRecordRetryInterval + 500);
    EXPECT_TRUE(RecordNames(program, first)) << "the last good record is not deleted";
    EXPECT_FALSE(RecordNames(program, second));
    EXPECT_TRUE(Responds(program.main()));
    CloseHandle(held);
    EXPECT_TRUE(WaitUntil([&] { return RecordNames(program, second); }, 3 * kRecordRetryInterval))
        << "written without a change";
    EXPECT_TRUE(RecordNames(program, first));

    ASSERT_TRUE(Pin(third));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    EXPECT_TRUE(RecordNames(program, first));
    EXPECT_TRUE(RecordNames(program, second));
    EXPECT_TRUE(RecordNames(program, third));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(second));
}

// The shared record's writer was killed while this Lowpane ran beside it:
// left alone, this one writes the shared record again, and the killed one's
// windows keep a record of their own for the next start.
TEST_F(SideBySide, TheSharedRecordOfAKilledNeighbourIsKeptForTheNextStart)
{
    HWND firstWindow = host.Create(L"殺された方の窓");
    HWND secondWindow = host.Create(L"残った方の窓", L"LowpaneForeignWindow", kForeignDefaultStyle, 0, 450, 120);
    ASSERT_NE(nullptr, firstWindow);
    ASSERT_NE(nullptr, secondWindow);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), std::string("[OPTION]\r\nMULTIPLE_STARTUP=0\r\n")));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(Pin(firstWindow));
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    ASSERT_TRUE(RecordNames(program, firstWindow)) << "alone, it writes the shared record";

    LowpaneProcess second(program.exe());
    HWND secondMain = second.WaitForMainWindow();
    ASSERT_NE(nullptr, secondMain);
    PumpMessagesFor(500);
    ASSERT_TRUE(program.Kill());
    ASSERT_TRUE(PinWith(secondMain, second.processId(), secondWindow, desktop()));
    ASSERT_TRUE(OpenAndCancelTrayMenu(secondMain, second.processId()));
    EXPECT_TRUE(RecordNames(program, secondWindow));
    EXPECT_FALSE(RecordNames(program, firstWindow)) << "the shared record is the survivor's now";

    LowpaneProcess third(program.exe());
    ASSERT_NE(nullptr, third.WaitForMainWindow());
    PumpMessagesFor(500);
    ASSERT_TRUE(third.Close());
    EXPECT_TRUE(IsReleased(firstWindow));
    EXPECT_TRUE(Pinned(secondWindow));
    ASSERT_TRUE(second.Close());
    EXPECT_TRUE(IsReleased(secondWindow));
    EXPECT_EQ(0, RecordFilesIn(program.folder()));
}
