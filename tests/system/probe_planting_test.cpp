// The start-up probes through the real shell, with files and settings that
// a user or another program could have put in their way.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "support/standins.h"
#include "support/test_support.h"
#include "system/dotnet_probe.h"
#include "system/windows_version.h"

namespace {

const char kWithDesktop6[] = "Microsoft.WindowsDesktop.App 6.0.25 [C:\\Program Files\\dotnet\\shared]\r\n";

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

// Puts the process back into its folder and onto its search path.
class ProcessPlaceGuard {
public:
    ProcessPlaceGuard()
    {
        GetCurrentDirectoryW(MAX_PATH, folder_);
        GetEnvironmentVariableW(L"PATH", path_, 32767);
    }
    ~ProcessPlaceGuard()
    {
        SetCurrentDirectoryW(folder_);
        SetEnvironmentVariableW(L"PATH", path_);
    }

private:
    wchar_t folder_[MAX_PATH] = {};
    wchar_t path_[32767] = {};
};

}  // namespace

TEST(ProbePlanting, DotnetRunsWithTheSystemFolderAsItsCurrentFolder)
{
    ProcessPlaceGuard guard;
    ScratchFolder folder;
    const std::wstring dotnet = InstallDotNet(folder.path(), kWithDesktop6);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
    EXPECT_TRUE(IsDotNet6Installed());
    const std::vector<std::string> folders = DotNetFolders(dotnet);
    ASSERT_EQ(1u, folders.size());
    EXPECT_EQ(0, lstrcmpiW(SystemFolder().c_str(), Wide(folders[0]).c_str())) << folders[0];
}

TEST(ProbePlanting, DotnetPlantedInTheCurrentFolderNeverRuns)
{
    ProcessPlaceGuard guard;
    ScratchFolder folder;
    // A dotnet that claims the runtime, where cmd would look before PATH.
    ASSERT_TRUE(CopyFileW((BinaryFolder() + L"dotnet_standin.exe").c_str(), folder.file(L"dotnet.exe").c_str(),
                          FALSE));
    ASSERT_TRUE(WriteFileBytes(folder.file(L"listing.txt"), std::string(kWithDesktop6)));
    const std::wstring windows = SystemFolder().substr(0, SystemFolder().find_last_of(L'\\'));
    SetEnvironmentVariableW(L"PATH", (SystemFolder() + L";" + windows).c_str());
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));

    EXPECT_FALSE(IsDotNet6Installed());
    EXPECT_TRUE(DotNetCalls(folder.path()).empty());
}

TEST(ProbePlanting, ShellRunsWithoutTheUsersAutoRunCommands)
{
    ScratchFolder folder;
    const std::wstring dotnet = InstallDotNet(folder.path(), kWithDesktop6);
    EXPECT_TRUE(IsDotNet6Installed());
    const std::vector<std::string> parents = DotNetParents(dotnet);
    ASSERT_EQ(1u, parents.size());
    // The system's cmd.exe, quoted, then the probe's own switches and command.
    const std::wstring expected = L"\"" + SystemFolder() + L"\\cmd.exe\" /d /c dotnet --list-runtimes";
    EXPECT_EQ(0, lstrcmpiW(expected.c_str(), Wide(parents[0]).c_str())) << parents[0];
}

TEST(ProbePlanting, ProbeChildrenGetOnlyTheWriteEndOfThePipe)
{
    ScratchFolder folder;
    const std::wstring dotnet = InstallDotNet(folder.path(), kWithDesktop6);
    HANDLE done = ArmLingeringDotNet(dotnet);
    ASSERT_NE(nullptr, done);
    EXPECT_TRUE(IsDotNet6Installed());
    const DWORD lingering = LingeringProcessId(dotnet);
    ASSERT_NE(0u, lingering);
    // The probe has closed both of its ends: a write can only succeed if
    // the read end was handed down to the lingering copy.
    EXPECT_EQ("write broken", FinishLingeringDotNet(done, dotnet, lingering));
}
