#include <gtest/gtest.h>

#include "keyword_test_support.h"
#include "support/foreign_windows.h"
#include "support/lowpane_process.h"

namespace {

bool IsPinned(HWND window, HWND desktopHost)
{
    return GetAncestor(window, GA_PARENT) == desktopHost && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
}

bool IsUntouched(HWND window)
{
    return GetAncestor(window, GA_PARENT) == GetDesktopWindow() &&
           !(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
}

// Set 2 hits one window through each kind; set 0 would hit the fourth.
void WriteKeywordSets(const std::wstring& folder, const std::wstring& user)
{
    WriteFileBytes(folder + user + L"_2_keyword.txt", Utf16LeBytes(L"メモ帳\r\n"));
    WriteFileBytes(folder + user + L"_2_keyword_wc.txt", Utf8Bytes(L"Wild*（LowpaneForeignWindow）\r\n"));
    WriteFileBytes(folder + user + L"_2_keyword_re.txt", std::string("[broken\r\n^Re+gex[0-9]+\r\n"));
    WriteFileBytes(folder + user + L"_0_keyword.txt", Utf16LeBytes(L"Untouched"));
}

struct StartCase {
    const char* name;
    const wchar_t* arguments;
    const char* settings;
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

class ApplyAtStartTest : public ::testing::TestWithParam<StartCase> {};

}  // namespace

TEST_P(ApplyAtStartTest, PinsTheWindowsThatSetTwoHitsAndOnlyThose)
{
    const StartCase& c = GetParam();
    ScratchFolder folder;
    const std::wstring exe = InstallLowpane(folder.path());
    const std::wstring user = CurrentUserName();
    WriteKeywordSets(folder.path(), user);
    if (c.settings[0]) {
        ASSERT_TRUE(WriteFileBytes(folder.file(user + L"_lowpane.ini"), std::string(c.settings)));
    }
    FakeDesktopHost desktop(L"Progman", true);
    ForeignWindowHost host;
    ASSERT_TRUE(host.running());
    HWND plain = host.Create(L"無題 - メモ帳");
    HWND wildcard = host.Create(L"Wildlife");
    HWND regex = host.Create(L"Reeegex42");
    HWND untouched = host.Create(L"Untouched");

    LowpaneProcess lowpane(exe, c.arguments);
    ASSERT_TRUE(lowpane.started());
    ASSERT_NE(nullptr, lowpane.WaitForMainWindow());
    const HWND hits[] = {plain, wildcard, regex};
    for (HWND window : hits) {
        EXPECT_TRUE(WaitUntil([&] { return IsPinned(window, desktop.window()); }, 20000))
            << c.name << ": " << Utf8(WindowText(window));
    }
    PumpMessagesFor(300);
    EXPECT_TRUE(IsUntouched(untouched)) << c.name;
    EXPECT_TRUE(TopLevelWindowsOf(lowpane.processId(), L"#32770").empty()) << c.name;

    // At exit every pinned window is given back.
    EXPECT_TRUE(lowpane.Close());
    for (HWND window : hits) {
        EXPECT_TRUE(IsUntouched(window)) << c.name << ": " << Utf8(WindowText(window));
    }
}

INSTANTIATE_TEST_SUITE_P(
    StartedWithApply, ApplyAtStartTest,
    ::testing::Values(StartCase{"/apply 2", L"/apply 2", ""},
                      StartCase{"APPLY_AT_STARTUP", L"",
                                "[OPTION]\r\nAPPLY_AT_STARTUP=1\r\n[KEYWORD_SET]\r\nCURRENT=2\r\n"}),
    [](const ::testing::TestParamInfo<StartCase>& info) {
        return info.index == 0 ? std::string("ApplyArgument") : std::string("ApplyAtStartupOption");
    });
