/*
 * Starts the program as a process of its own and checks that it applies keyword set 2 at startup,
 * asked once by a command-line argument and once by its settings. The keyword files are written
 * first, then the windows are created, and only then is the program started, so its first pass
 * finds everything in place. Afterwards the program is closed and the windows must be back as they
 * were.
 */
#include <gtest/gtest.h>

#include "keyword_test_support.h"
#include "support/named_case.h"
#include "support/scenario_test.h"

namespace {

// Pinned needs both the desktop parent and the layered style. IsUntouched is not its plain
// opposite: a window that is reparented but not yet layered is neither.
bool IsPinned(HWND window, HWND desktopHost)
{
    return IsChildOf(window, desktopHost) && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
}

bool IsUntouched(HWND window)
{
    return IsTopLevel(window) && !(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
}

// Set 2 hits one window through each kind; set 0 would hit the fourth.
void WriteKeywordSets(const ScenarioProgram& program)
{
    WriteFileBytes(program.keywordFile(2, L"_keyword.txt"), Utf16LeBytes(L"メモ帳\r\n"));
    WriteFileBytes(program.keywordFile(2, L"_keyword_wc.txt"), Utf8Bytes(L"Wild*（LowpaneForeignWindow）\r\n"));
    // The first line is no valid expression; the line after it must still work, and hits
    // "Reeegex42".
    WriteFileBytes(program.keywordFile(2, L"_keyword_re.txt"), std::string("[broken\r\n^Re+gex[0-9]+\r\n"));
    WriteFileBytes(program.keywordFile(0, L"_keyword.txt"), Utf16LeBytes(L"Untouched"));
}

struct StartCase {
    const wchar_t* arguments;
    const char* settings;
};

class ApplyAtStartTest : public ScenarioTest, public ::testing::WithParamInterface<NamedCase<StartCase>> {};

}  // namespace

TEST_P(ApplyAtStartTest, PinsTheWindowsThatSetTwoHitsAndOnlyThose)
{
    const NamedCase<StartCase>& c = GetParam();
    WriteKeywordSets(program);
    // With empty settings the test writes no settings file, so the argument alone has to bring
    // about the pass.
    if (c.settings[0]) {
        ASSERT_TRUE(WriteFileBytes(program.settingsFile(), std::string(c.settings)));
    }
    HWND plain = host.Create(L"無題 - メモ帳");
    HWND wildcard = host.Create(L"Wildlife");
    HWND regex = host.Create(L"Reeegex42");
    HWND untouched = host.Create(L"Untouched");

    ASSERT_TRUE(program.Start(c.arguments));
    const HWND hits[] = {plain, wildcard, regex};
    for (HWND window : hits) {
        EXPECT_TRUE(WaitUntil([&] { return IsPinned(window, desktop()); }, 20000))
            << c.name << ": " << Utf8(WindowText(window));
    }
    // The next two checks are for things that must not happen, so a wrong pin or a dialog first
    // gets time to appear.
    PumpMessagesFor(300);
    EXPECT_TRUE(IsUntouched(untouched)) << c.name;
    EXPECT_TRUE(TopLevelWindowsOf(program.pid(), L"#32770").empty()) << c.name;

    // At exit every pinned window is given back.
    EXPECT_TRUE(program.process().Close());
    for (HWND window : hits) {
        EXPECT_TRUE(IsUntouched(window)) << c.name << ": " << Utf8(WindowText(window));
    }
}

const NamedCase<StartCase> kStartCases[] = {
    {"ApplyArgument", {L"/apply 2", ""}},
    {"ApplyAtStartupOption", {L"", "[OPTION]\r\nAPPLY_AT_STARTUP=1\r\n[KEYWORD_SET]\r\nCURRENT=2\r\n"}},
};

INSTANTIATE_TEST_SUITE_P(StartedWithApply, ApplyAtStartTest, ::testing::ValuesIn(kStartCases), CaseName());
