// The real program on Windows 10, where it probes for .NET at every start
// with virtual-desktop support on, with a planted dotnet and a probe child that outlives the probe.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/lowpane_process.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "system/system_texts.h"

namespace {

const char kWithDesktop6[] = "Microsoft.WindowsDesktop.App 6.0.25 [C:\\Program Files\\dotnet\\shared]\r\n";

// The option the probe is made for.
bool WithVirtualDesktops(const ScratchFolder& folder)
{
    return WriteFileBytes(folder.file(CurrentUserName() + L"_lowpane.ini"),
                          std::string("[OPTION]\r\nVIRTUAL_DESKTOP=1\r\n"));
}

class PathGuard {
public:
    PathGuard() { GetEnvironmentVariableW(L"PATH", path_, 32767); }
    ~PathGuard() { SetEnvironmentVariableW(L"PATH", path_); }

private:
    wchar_t path_[32767] = {};
};

}  // namespace

TEST(ProbePlantingAtStart, DotnetBesideTheProgramNeverRuns)
{
    PathGuard guard;
    ScratchFolder folder;
    const std::wstring exe = InstallLowpane(folder.path());
    ASSERT_TRUE(WithVirtualDesktops(folder));
    // The program is started from its own folder: a dotnet dropped there
    // would answer the probe if the shell looked in its current folder.
    ASSERT_TRUE(CopyFileW((BinaryFolder() + L"dotnet_standin.exe").c_str(), folder.file(L"dotnet.exe").c_str(),
                          FALSE));
    ASSERT_TRUE(WriteFileBytes(folder.file(L"listing.txt"), std::string(kWithDesktop6)));
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    SetEnvironmentVariableW(L"PATH", system);

    LowpaneProcess lowpane(exe);
    // No runtime found: the notice comes.
    HWND box = lowpane.WaitForDialog();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(std::wstring(LOWPANE_TEXT_DOTNET_MISSING), MessageBoxText(box));
    PressDialogButton(box, IDCANCEL);
    ASSERT_NE(nullptr, lowpane.WaitForMainWindow());
    EXPECT_TRUE(DotNetCalls(folder.path()).empty());
    EXPECT_TRUE(lowpane.Close());
}

TEST(ProbePlantingAtStart, AChildOfTheProbeThatLingersHoldsNeitherTheMutexNorThePipe)
{
    ScratchFolder folder;
    const std::wstring exe = InstallLowpane(folder.path());
    ASSERT_TRUE(WithVirtualDesktops(folder));
    const std::wstring dotnet = InstallDotNet(folder.path(), kWithDesktop6);
    HANDLE done = ArmLingeringDotNet(dotnet);
    ASSERT_NE(nullptr, done);
    {
        LowpaneProcess first(exe);
        ASSERT_NE(nullptr, first.WaitForMainWindow());
        ASSERT_NE(0u, LingeringProcessId(dotnet));
        DisarmLingeringDotNet(dotnet);
        ASSERT_TRUE(first.Close());
    }
    const DWORD lingering = LingeringProcessId(dotnet);
    HANDLE lingeringProcess = OpenProcess(SYNCHRONIZE, FALSE, lingering);
    ASSERT_NE(nullptr, lingeringProcess);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(lingeringProcess, 0)) << "still there";

    // The first instance is gone; only a copy of its mutex could refuse this one.
    {
        LowpaneProcess second(exe);
        EXPECT_NE(nullptr, second.WaitForMainWindow());
        EXPECT_EQ(nullptr, second.WaitForDialog(1500));
        EXPECT_TRUE(second.Close());
    }

    CloseHandle(lingeringProcess);
    // Both instances have closed their ends of their pipes.
    EXPECT_EQ("write broken", FinishLingeringDotNet(done, dotnet, lingering));
}
