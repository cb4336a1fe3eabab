#include <gtest/gtest.h>

#include "support/scenario_test.h"

// On Windows 10: the start-up notice about the missing .NET runtime, and
// the virtual-desktop option in the settings submenu.
namespace {

const wchar_t* const kNoticeOff = L"[OTHERS]\r\nDOTNET_NOTIFICATION=0\r\n";

}  // namespace

class Windows10 : public ScenarioTest {};

TEST_F(Windows10, FirstStartAsksAboutDotNetAndNoSilencesItForGood)
{
    // With the option the notice names on, the box comes while the main
    // window is being created.
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), std::string("[OPTION]\r\nVIRTUAL_DESKTOP=1\r\n")));
    program.Start();
    HWND box = program.process().WaitForDialog(30000);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(L"確認 - Lowpane", WindowText(box));
    EXPECT_NE(std::wstring::npos, MessageBoxText(box).find(L"「.NET 6.0」のランタイムがインストールされていません。"));
    PressDialogButton(box, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OTHERS", L"DOTNET_NOTIFICATION") == 0; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return VisibleDialogsOf(program.pid()).empty(); }, 5000));
    ASSERT_TRUE(program.ExitThroughMenu());

    ASSERT_TRUE(program.Start());
    PumpMessagesFor(1500);
    EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty()) << "no notice after No";
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(Windows10, VirtualDesktopOptionIsTheSixthSettingsItem)
{
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(), Utf8(kNoticeOff)));
    ASSERT_TRUE(program.Start());
    // "設定(&O)": no title, apply at start-up, auto-apply, the two hotkeys,
    // virtual desktop, multiple start-up, start-up shortcut.
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 5)));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"VIRTUAL_DESKTOP") == 1; }, 5000));
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 6)));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"MULTIPLE_STARTUP") == 0; }, 5000));
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(5, 5)));
    ASSERT_TRUE(WaitUntil([&] { return program.IniInt(L"OPTION", L"VIRTUAL_DESKTOP") == 0; }, 5000));
    EXPECT_EQ(0, program.IniInt(L"OTHERS", L"DOTNET_NOTIFICATION"));
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(Windows10, PinnedWindowsAreReleasedAtExitWithTheOptionOn)
{
    HWND window = host.Create(L"仮想デスクトップの窓");
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(WriteFileBytes(program.settingsFile(),
                               Utf8(kNoticeOff) + "[OPTION]\r\nVIRTUAL_DESKTOP=1\r\n"));
    ASSERT_TRUE(program.Start());
    // No companion beside the program: pinning works without it.
    ASSERT_TRUE(Pin(window));
    EXPECT_TRUE(Responds(program.main()));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(window));
}
