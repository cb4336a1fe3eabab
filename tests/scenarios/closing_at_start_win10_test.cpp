#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/foreign_windows.h"
#include "support/scenario_support.h"

// The program asked to close while its start-up notice is up (the main
// window is still being created) ends there: nothing is pinned afterwards.
TEST(ClosingAtStart, ACloseWhileTheDotNetNoticeIsUpEndsTheProgramWithoutApplyingKeywords)
{
    FakeDesktopHost desktop(L"Progman", true);
    ForeignWindowHost host;
    HWND window = host.Create(L"起動時に固定される窓");
    ASSERT_NE(nullptr, window);
    ScenarioProgram program(L"", false);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), std::string("[OPTION]\r\nAPPLY_AT_STARTUP=1\r\n")));
    const std::vector<unsigned char> keywords = Utf16File(L"起動時に固定される窓");
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, L"_keyword.txt"), std::string(keywords.begin(), keywords.end())));
    program.Start();
    HWND box = program.process().WaitForDialog(30000);
    ASSERT_NE(nullptr, box);
    ASSERT_EQ(L"確認 - Lowpane", WindowText(box));
    ASSERT_NE(nullptr, program.main());

    // What a polite close from outside sends.
    PostMessageW(program.main(), WM_CLOSE, 0, 0);

    EXPECT_EQ(0, program.WaitForEnd(30000));
    EXPECT_TRUE(IsReleased(window));
    EXPECT_EQ(0, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
}
