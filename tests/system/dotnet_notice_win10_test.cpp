// The real program in a prefix that reports Windows 10, with our dotnet
// stand-in first on the PATH it inherits. The notice names the
// virtual-desktop option, so it comes only while that option is on.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/command_ids.h"
#include "support/lowpane_process.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "system/system_texts.h"

namespace {

// Both runtimes are version 8, so the probe must report the version 6 desktop runtime as missing.
const char kDesktop8Only[] =
    "Microsoft.NETCore.App 8.0.1 [C:\\Program Files\\dotnet\\shared\\Microsoft.NETCore.App]\r\n"
    "Microsoft.WindowsDesktop.App 8.0.1 [C:\\Program Files\\dotnet\\shared\\Microsoft.WindowsDesktop.App]\r\n";

class DotNetNoticeAtStart : public testing::Test {
protected:
    void SetUp() override
    {
        exe_ = InstallLowpane(folder_.path());
        settings_ = folder_.file(CurrentUserName() + L"_lowpane.ini");
        WriteFileBytes(settings_, std::string("[KEYWORD_SET]\r\nCURRENT=1\r\n[OPTION]\r\nVIRTUAL_DESKTOP=1\r\n"));
    }

    // The default of -1 tells a missing entry from an option written as 0.
    int Option() const
    {
        return static_cast<int>(GetPrivateProfileIntW(L"OPTION", L"VIRTUAL_DESKTOP", -1, settings_.c_str()));
    }

    int Current() const
    {
        return static_cast<int>(GetPrivateProfileIntW(L"KEYWORD_SET", L"CURRENT", -1, settings_.c_str()));
    }

    // Reads the notice's switch as text, so that "absent" (never written) differs from "0" (turned
    // off by No).
    std::wstring Switch() const
    {
        wchar_t value[32] = {};
        GetPrivateProfileStringW(L"OTHERS", L"DOTNET_NOTIFICATION", L"absent", value, 32, settings_.c_str());
        return value;
    }

    ScratchFolder folder_;
    std::wstring exe_;
    std::wstring settings_;
};

// Uses /change 3 as the probe of order: CURRENT stays 1 while the question is open and becomes 3
// only after No is pressed.
TEST_F(DotNetNoticeAtStart, QuestionIsAnsweredBeforeTheCommandLineIsHandled)
{
    const std::wstring dotnet = InstallDotNet(folder_.path(), kDesktop8Only);
    LowpaneProcess lowpane(exe_, L"/change 3");
    ASSERT_TRUE(lowpane.started());
    HWND box = lowpane.WaitForDialog();
    ASSERT_NE(nullptr, box);
    HWND mainWindow = lowpane.WaitForMainWindow(1000);
    ASSERT_NE(nullptr, mainWindow);
    EXPECT_EQ(mainWindow, GetWindow(box, GW_OWNER));
    EXPECT_EQ(std::wstring(LOWPANE_TEXT_DOTNET_MISSING), MessageBoxText(box));
    EXPECT_EQ(std::wstring(L"確認 - Lowpane"), WindowText(box));
    EXPECT_NE(nullptr, GetDlgItem(box, IDYES));
    EXPECT_NE(nullptr, GetDlgItem(box, IDNO));
    EXPECT_NE(nullptr, GetDlgItem(box, IDCANCEL));
    EXPECT_EQ(3u, ButtonTexts(box).size());
    EXPECT_EQ(1u, DotNetCalls(dotnet).size());

    // The command line waits for the answer.
    PumpMessagesFor(1000);
    // A full second has passed with the box open, time enough for a command line that did not wait
    // to have changed the value.
    EXPECT_EQ(1, Current());
    PressDialogButton(box, IDNO);
    EXPECT_TRUE(WaitUntil([&] { return Current() == 3; }));
    EXPECT_EQ(L"0", Switch());
    EXPECT_TRUE(lowpane.Close());
}

// The first run ends before the second starts. The call log outlives both, so a count still at 1
// after the second run shows that it did not probe.
TEST_F(DotNetNoticeAtStart, AfterNoTheNextStartNeitherProbesNorAsks)
{
    const std::wstring dotnet = InstallDotNet(folder_.path(), "");
    {
        LowpaneProcess first(exe_);
        HWND box = first.WaitForDialog();
        ASSERT_NE(nullptr, box);
        PressDialogButton(box, IDNO);
        ASSERT_TRUE(WaitUntil([&] { return Switch() == L"0"; }));
        ASSERT_TRUE(first.Close());
    }
    ASSERT_EQ(1u, DotNetCalls(dotnet).size());

    LowpaneProcess second(exe_, L"/change 5");
    ASSERT_NE(nullptr, second.WaitForMainWindow());
    ASSERT_TRUE(WaitUntil([&] { return Current() == 5; }));
    // That nothing comes can only be shown by waiting. CURRENT is already 5 here, so start-up has
    // passed the point where the question would have held it back.
    EXPECT_EQ(nullptr, second.WaitForDialog(1500));
    EXPECT_EQ(1u, DotNetCalls(dotnet).size());
    EXPECT_TRUE(second.Close());
}

// Starts the program once for each answer on the same settings file. Two starts give two logged
// probes, since neither answer writes the switch.
TEST_F(DotNetNoticeAtStart, YesAndCancelWriteNothingAndTheQuestionComesAgain)
{
    const std::wstring dotnet = InstallDotNet(folder_.path(), kDesktop8Only);
    const int answers[] = {IDYES, IDCANCEL};
    // Each start asks for a number not yet in the file: CURRENT goes from 1 to 2 and then to 3. A
    // repeated number would let the wait below succeed on the old value.
    int change = 2;
    for (int answer : answers) {
        SCOPED_TRACE(answer);
        LowpaneProcess lowpane(exe_, L"/change " + std::to_wstring(change));
        HWND box = lowpane.WaitForDialog();
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(std::wstring(LOWPANE_TEXT_DOTNET_MISSING), MessageBoxText(box));
        PressDialogButton(box, answer);
        // Start-up goes on after any answer.
        EXPECT_TRUE(WaitUntil([&] { return Current() == change; }));
        EXPECT_EQ(L"absent", Switch());
        EXPECT_TRUE(lowpane.Close());
        ++change;
    }
    EXPECT_EQ(2u, DotNetCalls(dotnet).size());
}

// The probe does run here, once, but finds a 6.0.25 desktop runtime; /change 7 then goes through
// with no answer given.
TEST_F(DotNetNoticeAtStart, InstalledRuntimeAsksNothing)
{
    const std::wstring dotnet = InstallDotNet(folder_.path(), "Microsoft.WindowsDesktop.App 6.0.25 [x]\r\n");
    LowpaneProcess lowpane(exe_, L"/change 7");
    ASSERT_NE(nullptr, lowpane.WaitForMainWindow());
    ASSERT_TRUE(WaitUntil([&] { return Current() == 7; }));
    EXPECT_EQ(nullptr, lowpane.WaitForDialog(1000));
    EXPECT_EQ(1u, DotNetCalls(dotnet).size());
    EXPECT_TRUE(lowpane.Close());
}

TEST_F(DotNetNoticeAtStart, WithTheOptionOffTheStartNeitherProbesNorAsks)
{
    // Replaces the file from SetUp with one that lacks VIRTUAL_DESKTOP, which the program takes as
    // off.
    WriteFileBytes(settings_, std::string("[KEYWORD_SET]\r\nCURRENT=1\r\n"));
    const std::wstring dotnet = InstallDotNet(folder_.path(), kDesktop8Only);
    LowpaneProcess lowpane(exe_, L"/change 6");
    ASSERT_NE(nullptr, lowpane.WaitForMainWindow());
    ASSERT_TRUE(WaitUntil([&] { return Current() == 6; }));
    EXPECT_EQ(nullptr, lowpane.WaitForDialog(1500));
    EXPECT_TRUE(DotNetCalls(dotnet).empty());
    EXPECT_TRUE(lowpane.Close());
}

// Ticking 仮想デスクトップに対応 (the menu's command) while the program runs.
class DotNetNoticeAtTick : public DotNetNoticeAtStart {
protected:
    // Runs the base set-up first, as it installs the program and sets the path, then rewrites the
    // settings without the option so that the program starts unticked.
    void SetUp() override
    {
        DotNetNoticeAtStart::SetUp();
        WriteFileBytes(settings_, std::string("[KEYWORD_SET]\r\nCURRENT=1\r\n"));
    }

    // The command is posted, not sent: a send would not return while a message box opened by it is
    // up. The option reaches the file before the question is answered, so waiting for it here does
    // not block. A failed ASSERT leaves only this function, hence ASSERT_NO_FATAL_FAILURE around
    // the calls.
    void Toggle(HWND mainWindow, int optionAfter)
    {
        PostMessageW(mainWindow, WM_COMMAND, kCmdToggleVirtualDesktop, 0);
        ASSERT_TRUE(WaitUntil([&] { return Option() == optionAfter; }));
    }
};

// Goes through tick, answer and untick twice, first with Cancel and then with No, and ends with a
// tick that must stay silent. The start itself asks nothing, because the option is still off.
TEST_F(DotNetNoticeAtTick, TickingWithoutTheRuntimeShowsTheNoticeAtOnce)
{
    const std::wstring dotnet = InstallDotNet(folder_.path(), kDesktop8Only);
    LowpaneProcess lowpane(exe_);
    HWND mainWindow = lowpane.WaitForMainWindow();
    ASSERT_NE(nullptr, mainWindow);
    ASSERT_EQ(nullptr, lowpane.WaitForDialog(1000));
    ASSERT_TRUE(DotNetCalls(dotnet).empty());

    // Cancel changes nothing: the next tick asks again, an untick never.
    const int answers[] = {IDCANCEL, IDNO};
    // The number of logged calls expected so far: 1 after the Cancel round, 2 after the No round,
    // and still 2 after the last tick.
    size_t probes = 0;
    for (int answer : answers) {
        SCOPED_TRACE(answer);
        ASSERT_NO_FATAL_FAILURE(Toggle(mainWindow, 1));
        HWND box = lowpane.WaitForDialog(10000);
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(mainWindow, GetWindow(box, GW_OWNER));
        EXPECT_EQ(std::wstring(LOWPANE_TEXT_DOTNET_MISSING), MessageBoxText(box));
        EXPECT_EQ(std::wstring(L"確認 - Lowpane"), WindowText(box));
        EXPECT_NE(nullptr, MessageBoxIcon(box));
        EXPECT_NE(nullptr, GetDlgItem(box, IDYES));
        EXPECT_NE(nullptr, GetDlgItem(box, IDNO));
        EXPECT_NE(nullptr, GetDlgItem(box, IDCANCEL));
        EXPECT_EQ(3u, ButtonTexts(box).size());
        EXPECT_EQ(++probes, DotNetCalls(dotnet).size());
        PressDialogButton(box, answer);
        // The old box must be gone before the next step, or a later WaitForDialog could find it
        // and take it for a new one.
        ASSERT_TRUE(WaitUntil([&] { return lowpane.WaitForDialog(0) == nullptr; }, 5000));
        const std::wstring switchAfter = answer == IDNO ? L"0" : L"absent";
        EXPECT_TRUE(WaitUntil([&] { return Switch() == switchAfter; }, 5000)) << Switch();

        ASSERT_NO_FATAL_FAILURE(Toggle(mainWindow, 0));
        EXPECT_EQ(nullptr, lowpane.WaitForDialog(1500));
    }

    // After No, ticking asks nothing and runs no probe.
    ASSERT_NO_FATAL_FAILURE(Toggle(mainWindow, 1));
    EXPECT_EQ(nullptr, lowpane.WaitForDialog(1500));
    EXPECT_EQ(probes, DotNetCalls(dotnet).size());
    EXPECT_TRUE(lowpane.Close());
}

TEST_F(DotNetNoticeAtTick, TickingWithTheRuntimeOrWithTheNoticeOffAsksNothing)
{
    struct Case {
        const char* listing;
        const char* otherSettings;
        size_t probes;
    };
    // The first case probes once and finds version 6. The second lacks it, but the switch is
    // already 0, so no probe runs at all.
    const Case cases[] = {
        {"Microsoft.WindowsDesktop.App 6.0.25 [x]\r\n", "", 1},
        {kDesktop8Only, "[OTHERS]\r\nDOTNET_NOTIFICATION=0\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probes);
        WriteFileBytes(settings_, std::string(c.otherSettings));
        const std::wstring dotnet = InstallDotNet(folder_.path(), c.listing);
        // Both cases share the folder, so the log is removed to count each from zero; otherwise
        // the call of the first could show up in the second, which expects none.
        DeleteFileW((dotnet + L"calls.log").c_str());
        LowpaneProcess lowpane(exe_);
        HWND mainWindow = lowpane.WaitForMainWindow();
        ASSERT_NE(nullptr, mainWindow);
        ASSERT_EQ(nullptr, lowpane.WaitForDialog(1000));
        ASSERT_NO_FATAL_FAILURE(Toggle(mainWindow, 1));
        EXPECT_EQ(nullptr, lowpane.WaitForDialog(2000));
        EXPECT_EQ(c.probes, DotNetCalls(dotnet).size());
        EXPECT_TRUE(lowpane.Close());
    }
}

}  // namespace
