#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario_test.h"

// The program asked to close while its start-up notice is up (the main
// window is still being created) ends there: nothing is pinned afterwards.
class ClosingAtStart : public ScenarioTest {};

TEST_F(ClosingAtStart, ACloseWhileTheDotNetNoticeIsUpEndsTheProgramWithoutApplyingKeywords)
{
    HWND window = host.Create(L"起動時に固定される窓");
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(),
                               std::string("[OPTION]\r\nAPPLY_AT_STARTUP=1\r\nVIRTUAL_DESKTOP=1\r\n")));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, L"_keyword.txt"), Utf16LeBytes(L"起動時に固定される窓")));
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
