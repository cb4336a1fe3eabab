#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "support/file_bytes.h"
#include "support/scenario_test.h"

// What must not bring the program down: damaged files, hostile keywords,
// windows that vanish under it, many windows, files it cannot write. It
// keeps running, keeps what it did not mean to change, and gives back
// every pinned window at the end.
namespace {

std::string RandomBytes(unsigned seed, size_t size)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>((seed >> 16) & 0xFF);
    }
    return bytes;
}

// The one error box of a failed settings write, answered.
void ExpectWriteErrorBox(ScenarioProgram& program)
{
    HWND box = program.process().WaitForDialog(10000);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(L"エラー", WindowText(box));
    EXPECT_EQ(L"設定ファイルの書き込みに失敗しました\n\n" + program.settingsFile(), MessageBoxText(box));
    PressDialogButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
}

constexpr const wchar_t* kPlain = L"_keyword.txt";
constexpr const wchar_t* kWildcard = L"_keyword_wc.txt";
constexpr const wchar_t* kRegex = L"_keyword_re.txt";

}  // namespace

class Robustness : public ScenarioTest {};

TEST_F(Robustness, SettingsFileOfBinaryGarbageIsReadAndLeftAsItIs)
{
    const std::string garbage = RandomBytes(7, 4096);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), garbage));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    EXPECT_TRUE(Responds(program.main()));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_EQ(garbage, ReadFileBytes(program.settingsFile()));
}

TEST_F(Robustness, ToggleKeepsEverythingElseOfTheSettingsFile)
{
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(),
                               "; my notes\r\n[OPTION]\r\nNO_TITLE=0\r\nMY_OWN=keep\r\n[KEYWORD_SET]\r\n"
                               "NAME_2=Work\r\nCURRENT=2\r\n[OTHERS]\r\nDOTNET_NOTIFICATION=0\r\n[ELSE]\r\nx=1\r\n"));
    ASSERT_TRUE(program.Start());
    PostCommand(program.main(), kCmdToggleNoTitle);
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"NO_TITLE") == 1; }, 5000));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_EQ(L"keep", program.IniText(L"OPTION", L"MY_OWN"));
    EXPECT_EQ(L"Work", program.IniText(L"KEYWORD_SET", L"NAME_2"));
    EXPECT_EQ(2, program.IniInt(L"KEYWORD_SET", L"CURRENT"));
    EXPECT_EQ(0, program.IniInt(L"OTHERS", L"DOTNET_NOTIFICATION"));
    EXPECT_EQ(1, program.IniInt(L"ELSE", L"x"));
    EXPECT_NE(std::string::npos, ReadFileBytes(program.settingsFile()).find("; my notes"));
}

TEST_F(Robustness, KeywordFilesOfRandomBytesAreSurvived)
{
    std::vector<HWND> windows;
    for (const wchar_t* title : {L"ランダム", L"random", L"\x00e9\x00ff\x0001"}) {
        windows.push_back(host.Create(title));
        ASSERT_NE(nullptr, windows.back());
    }
    const wchar_t* suffixes[] = {kPlain, kWildcard, kRegex};
    for (int set = 0; set < 3; ++set) {
        for (int kind = 0; kind < 3; ++kind) {
            ASSERT_TRUE(WriteFileBytes(program.keywordFile(set, suffixes[kind]),
                                       RandomBytes(100 + set * 3 + kind, 8000)));
        }
    }
    // One set with marks in front of the noise.
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(1, kPlain), "\xFF\xFE" + RandomBytes(5, 6001)));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(1, kRegex), "\xEF\xBB\xBF" + RandomBytes(6, 6000)));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(2, kWildcard), "\xFE\xFF" + RandomBytes(8, 6000)));
    ASSERT_TRUE(program.Start());
    for (int set = 0; set < 3; ++set) {
        PostCommand(program.main(), kCmdKeywordSetBase + set);
        PostTrayClick(program.main(), WM_MBUTTONUP);
        EXPECT_TRUE(Responds(program.main(), 30000)) << "set " << set;
    }
    ASSERT_TRUE(program.ExitThroughMenu());
    for (HWND window : windows) {
        EXPECT_TRUE(IsReleased(window));
    }
}

TEST_F(Robustness, PathologicalKeywordsNeitherHangNorCrashAndLaterKeywordsStillHit)
{
    const std::wstring longA(127, L'a');
    HWND victim = host.Create(longA);
    HWND target = host.Create(L"Target");
    ASSERT_NE(nullptr, victim);
    ASSERT_NE(nullptr, target);
    std::string regex = "(a*)*b\n.*.*.*.*.*.*.*.*x\n(a|aa)*c\n" + std::string(2000, '(') + "\n" +
                        std::string(1023, 'a') + "\n" + std::string(3000, 'a') + "\n[\n\\\n(?<=a)b\n^Target（\n";
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kRegex), regex));
    std::string wildcard = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b\n" + std::string(1023, '*') + "z\n" +
                           std::string(1023, '?') + "\nTarget*\n";
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kWildcard), wildcard));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), std::string(1023, 'a') + "\n"));
    ASSERT_TRUE(program.Start());
    const DWORD start = GetTickCount();
    PostTrayClick(program.main(), WM_MBUTTONUP);
    ASSERT_TRUE(WaitPinned(target, 60000));
    EXPECT_LT(GetTickCount() - start, 30000u) << "a keyword pass stays bounded";
    EXPECT_TRUE(Responds(program.main()));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(target));
    // The star line is longer than a line may be: no keyword at all, so
    // nothing hits the victim.
    EXPECT_TRUE(IsReleased(victim));
}

TEST_F(Robustness, WindowClosedWhileTheMenuIsOpenIsHarmless)
{
    HWND doomed = host.Create(L"すぐ消える窓");
    HWND keeper = host.Create(L"残る窓");
    ASSERT_NE(nullptr, doomed);
    ASSERT_NO_FATAL_FAILURE(StartAndPin({keeper}));

    // Walk the open menu to the window's item, close the window, then choose it.
    const int index = CandidateIndexOf(doomed);
    ASSERT_GE(index, 0);
    HWND menu = program.OpenMenu();
    ASSERT_NE(nullptr, menu);
    std::vector<UINT> keys = KeysForCandidate(index);
    keys.pop_back();
    for (UINT key : keys) {
        PostKey(menu, key);
    }
    host.Destroy(doomed);
    PostKey(menu, VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return VisibleMenuOf(program.pid()) == nullptr; }, 10000));
    EXPECT_TRUE(Responds(program.main()));

    // A pinned window that closes: the next menu drops it; the survivor is
    // still released by its (new) first release item.
    HWND second = host.Create(L"固定後に閉じる窓");
    ASSERT_TRUE(Pin(second));
    host.Destroy(second);
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    // Commands for items that are gone by now do nothing harmful.
    PostCommand(program.main(), kCmdCandidateBase + 255);
    PostCommand(program.main(), kCmdRegisteredBase + 5);
    PostCommand(program.main(), kCmdRegisteredBase + 512 + 7);
    EXPECT_TRUE(Responds(program.main()));
    PostCommand(program.main(), kCmdUnregisterAll);
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(keeper); }, 10000));
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(Robustness, SixHundredPinnedWindowsAreAllGivenBackAtExit)
{
    // A host of its own: it is ended before the next scenario starts.
    std::unique_ptr<ForeignWindowHost> many(new ForeignWindowHost);
    std::vector<HWND> windows;
    for (int i = 0; i < 600; ++i) {
        HWND window = many->Create(L"Many " + std::to_wstring(i), L"LowpaneForeignWindow", WS_POPUP | WS_VISIBLE, 0,
                                  i % 40, i % 30, 40, 30);
        ASSERT_NE(nullptr, window) << i;
        windows.push_back(window);
    }
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, kPlain), "Many "));
    ASSERT_TRUE(program.Start());
    // Each pass looks at 256 candidates at most. A window is in the record
    // from the moment it is taken; under load its attachment may end later.
    auto pinned = [&] {
        const std::string record = ReadFileBytes(program.pinnedRecordFile());
        size_t count = 0;
        for (size_t at = record.find("\nW "); at != std::string::npos; at = record.find("\nW ", at + 1)) {
            ++count;
        }
        return count;
    };
    // Other visible windows (the stand-in desktop, Wine's tray) take their
    // places among the candidates too, so count passes until all are in.
    size_t before = 0;
    for (int pass = 0; pass < 4 && before < windows.size(); ++pass) {
        PostTrayClick(program.main(), WM_MBUTTONUP);
        size_t now = before;
        WaitUntil(
            [&] {
                PumpMessagesFor(500);
                size_t count = pinned();
                bool settled = count == now && count > before;
                now = count;
                return settled || count == windows.size();
            },
            40000);
        EXPECT_GT(now, before) << "pass " << pass;
        EXPECT_LE(now - before, 256u) << "pass " << pass;
        before = now;
    }
    ASSERT_EQ(windows.size(), before);
    EXPECT_TRUE(WaitUntil(
        [&] { return std::all_of(windows.begin(), windows.end(), [&](HWND window) { return Pinned(window); }); },
        30000));
    // With 600 entries the table holds 1024: the first minimize item is 1024 past the first release item.
    HWND lowest = *std::min_element(windows.begin(), windows.end());
    PostCommand(program.main(), kCmdRegisteredBase + 1024);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(lowest) != FALSE; }, 10000));
    ASSERT_TRUE(program.ExitThroughMenu(90000));
    size_t released = 0;
    for (HWND window : windows) {
        released += IsReleased(window) ? 1 : 0;
    }
    EXPECT_EQ(windows.size(), released);
    // So many windows take a while to go: the next scenario must not find
    // them among its candidates.
    const DWORD hostId = many->processId();
    many.reset();
    EXPECT_TRUE(WaitUntil([&] { return TopLevelWindowsOf(hostId, L"LowpaneForeignWindow").empty(); }, 30000));
}

TEST_F(Robustness, LockedSettingsFileShowsTheErrorAndIsNotChanged)
{
    const std::string original = "[OPTION]\r\nNO_TITLE=0\r\n";
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), original));
    ASSERT_TRUE(program.Start());
    {
        HeldFile lock(program.settingsFile(), true);
        ASSERT_TRUE(lock.held());
        PostCommand(program.main(), kCmdToggleNoTitle);
        ExpectWriteErrorBox(program);
        // The change of set fails the same way and the program goes on.
        PostCommand(program.main(), kCmdKeywordSetBase + 4);
        ExpectWriteErrorBox(program);
        EXPECT_TRUE(Responds(program.main()));
    }
    EXPECT_EQ(original, ReadFileBytes(program.settingsFile()));
    // Writable again: the next change is saved, with the values in memory.
    PostCommand(program.main(), kCmdToggleApplyAtStartup);
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"KEYWORD_SET", L"CURRENT") == 4; }, 5000));
    EXPECT_EQ(1, program.IniInt(L"OPTION", L"NO_TITLE"));
    EXPECT_EQ(1, program.IniInt(L"OPTION", L"APPLY_AT_STARTUP"));
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(Robustness, FoldersWhereItsFilesWouldBeLeaveTheProgramRunning)
{
    HWND window = host.Create(L"Folder case");
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(CreateDirectoryW(program.settingsFile().c_str(), nullptr));
    for (const wchar_t* suffix : {kPlain, kWildcard, kRegex}) {
        ASSERT_TRUE(CreateDirectoryW(program.keywordFile(0, suffix).c_str(), nullptr));
    }
    ASSERT_TRUE(program.Start());
    PostTrayClick(program.main(), WM_MBUTTONUP);
    EXPECT_TRUE(Responds(program.main()));
    EXPECT_TRUE(IsReleased(window));
    PostCommand(program.main(), kCmdToggleMultipleStartup);
    ExpectWriteErrorBox(program);
    ASSERT_TRUE(Pin(window));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(window));
}
