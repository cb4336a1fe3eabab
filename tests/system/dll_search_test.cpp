#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/test_support.h"

namespace {

// Runs dll_search_check.exe from the build folder, where
// planted_library.dll lies beside it; its exit code.
DWORD RunCheck(const wchar_t* argument)
{
    std::wstring commandLine = L"\"" + BinaryFolder() + L"dll_search_check.exe\" " + argument;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return 100;
    }
    CloseHandle(info.hThread);
    DWORD code = 101;
    if (WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(info.hProcess, &code);
    }
    CloseHandle(info.hProcess);
    return code;
}

}  // namespace

TEST(DllSearch, ALibraryBesideTheProgramIsFoundWithoutTheRestriction)
{
    ASSERT_TRUE(FileExists(BinaryFolder() + L"planted_library.dll"));
    EXPECT_EQ(0u, RunCheck(L"none"));
}

TEST(DllSearch, RestrictedSearchNeverLoadsALibraryFromTheProgramsFolder)
{
    EXPECT_EQ(1u, RunCheck(L"restrict"));
}
