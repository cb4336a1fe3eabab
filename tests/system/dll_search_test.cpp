// Libraries planted beside a program: our own library under its own name
// and under the name of a system library the window code loads by name.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/lowpane_process.h"
#include "support/test_support.h"

namespace {

// Wine prefers its own copy of a system library; this makes it take a
// native file first where the search finds one, as Windows does.
class NativeUxThemeFirst {
public:
    NativeUxThemeFirst()
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kOverrides, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            static const wchar_t kNativeFirst[] = L"native,builtin";
            RegSetValueExW(key, L"uxtheme", 0, REG_SZ, reinterpret_cast<const BYTE*>(kNativeFirst),
                           sizeof kNativeFirst);
            RegCloseKey(key);
        }
    }
    ~NativeUxThemeFirst() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kOverrides, L"uxtheme"); }

private:
    static constexpr const wchar_t* kOverrides = L"Software\\Wine\\DllOverrides";
};

// Copies planted_library.dll into `folder` as `name`; the path of the
// marker it leaves once loaded.
std::wstring Plant(const std::wstring& folder, const std::wstring& name)
{
    CopyFileW((BinaryFolder() + L"planted_library.dll").c_str(), (folder + name).c_str(), FALSE);
    return folder + name + L".loaded";
}

// Runs dll_search_check.exe from `folder`; its exit code.
DWORD RunCheck(const std::wstring& folder, const std::wstring& arguments)
{
    const std::wstring exe = folder + L"dll_search_check.exe";
    CopyFileW((BinaryFolder() + L"dll_search_check.exe").c_str(), exe.c_str(), FALSE);
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &info)) {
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

TEST(DllSearch, OurOwnLibraryBesideTheProgramIsFoundOnlyWithoutTheRestriction)
{
    ScratchFolder folder;
    const std::wstring marker = Plant(folder.path(), L"planted_library.dll");
    EXPECT_EQ(0u, RunCheck(folder.path(), L"none planted_library.dll"));
    EXPECT_TRUE(FileExists(marker));
    DeleteFileW(marker.c_str());
    EXPECT_EQ(1u, RunCheck(folder.path(), L"restrict planted_library.dll"));
    EXPECT_FALSE(FileExists(marker));
}

TEST(DllSearch, TheProgramNeverLoadsALibraryPlantedBesideIt)
{
    NativeUxThemeFirst nativeFirst;
    ScratchFolder folder;
    const std::wstring exe = InstallLowpane(folder.path());
    // The window code loads the theme library by name once windows exist;
    // without the restriction it comes from here, natively.
    const std::wstring marker = Plant(folder.path(), L"uxtheme.dll");
    LowpaneProcess lowpane(exe);
    EXPECT_NE(nullptr, lowpane.WaitForMainWindow());
    EXPECT_TRUE(lowpane.Close());
    EXPECT_FALSE(FileExists(marker));
}
