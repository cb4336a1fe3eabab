#include <gtest/gtest.h>

#include <string>

#include "app/command_ids.h"
#include "support/scenario_test.h"

// What reaches the program while the steps of its start run (the .NET
// notice is up, the record's windows are not taken back yet) waits for
// them, and the steps decide with the settings the start loaded.
namespace {

// The option makes the notice come at every start of a Windows 10 prefix
// without the runtime.
const char kNoticeEveryStart[] = "[OPTION]\r\nVIRTUAL_DESKTOP=1\r\n";

}  // namespace

class StartOrder : public ScenarioTest {
protected:
    // Starts the program and waits for its notice.
    HWND StartToTheNotice()
    {
        program.Start();
        HWND box = program.process().WaitForDialog(30000);
        if (box && WindowText(box) != L"確認 - Lowpane") {
            return nullptr;
        }
        return box;
    }
};

TEST_F(StartOrder, AnOptionSwitchedOnWhileTheStartRunsTakesEffectAfterItAndNotForIt)
{
    HWND window = host.Create(L"起動の後で固定される窓");
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), std::string(kNoticeEveryStart) + "APPLY_AT_STARTUP=0\r\n"));
    ASSERT_TRUE(WriteFileBytes(program.keywordFile(0, L"_keyword.txt"), Utf16LeBytes(L"起動の後で固定される窓")));
    HWND box = StartToTheNotice();
    ASSERT_NE(nullptr, box);

    PostCommand(program.main(), kCmdToggleApplyAtStartup);
    PumpMessagesFor(1000);
    EXPECT_EQ(0, program.IniInt(L"OPTION", L"APPLY_AT_STARTUP")) << "carried out only once the start is over";
    PressDialogButton(box, IDCANCEL);

    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"APPLY_AT_STARTUP") == 1; }, 10000));
    // The start that loaded the option off applies no keyword.
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    PumpMessagesFor(1500);
    EXPECT_FALSE(Pinned(window));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(window));
}

TEST_F(StartOrder, AReleaseOfEveryWindowSentBeforeTheTakeBackGivesBackTheRecordedWindows)
{
    HWND window = host.Create(L"記録から戻る窓");
    ASSERT_NE(nullptr, window);
    const WindowStyles before = StylesOf(window);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), std::string(kNoticeEveryStart)));
    HWND box = StartToTheNotice();
    ASSERT_NE(nullptr, box);
    PressDialogButton(box, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return VisibleDialogsOf(program.pid()).empty(); }, 10000));
    ASSERT_TRUE(Pin(window));
    ASSERT_NO_FATAL_FAILURE(KillLeavingPinned({window}));

    box = StartToTheNotice();
    ASSERT_NE(nullptr, box);
    PostCommand(program.main(), kCmdUnregisterAll);
    PumpMessagesFor(500);
    PressDialogButton(box, IDCANCEL);

    // Taken back first, then released: given back with its own styles.
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(window); }, 10000));
    WaitUntil([&] { return StylesOf(window) == before; }, 5000);
    EXPECT_EQ(before, StylesOf(window));
    ASSERT_TRUE(WaitUntil([&] { return !FileExists(program.pinnedRecordFile()); }, 10000));
    ASSERT_TRUE(program.ExitThroughMenu());
}
