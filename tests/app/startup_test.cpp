/*
 * Checks whether a second instance may start, what the command line options store, and how the
 * instance mutex behaves. The process tests install the program into a scratch folder, run it for
 * real and judge it by its windows, exit codes and settings file. The command line cases and the
 * mutex tests call the program's functions directly in the test process. What was saved is read
 * back from the settings file, with -100 meaning that nothing was stored.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "app/start_steps.h"
#include "app/startup.h"
#include "support/lowpane_process.h"
#include "support/test_support.h"
#include "system/settings.h"

namespace {

// The folder is joined as it stands, so it has to end with a backslash.
std::wstring SettingsFileIn(const std::wstring& folder)
{
    return folder + CurrentUserName() + L"_lowpane.ini";
}

// The default comes back when the file or the key is missing. The call returns an unsigned value,
// and the cast turns it back into -100.
int StoredCurrent(const std::wstring& settingsFile)
{
    return static_cast<int>(GetPrivateProfileIntW(L"KEYWORD_SET", L"CURRENT", -100, settingsFile.c_str()));
}

// Must run on a thread other than the creator's, because an owner's own wait succeeds again. The
// zero timeout answers at once, and the release keeps the mutex from being abandoned when this
// thread ends.
DWORD WINAPI TryTakeMutex(LPVOID mutex)
{
    DWORD result = WaitForSingleObject(static_cast<HANDLE>(mutex), 0);
    if (result == WAIT_OBJECT_0) {
        ReleaseMutex(static_cast<HANDLE>(mutex));
    }
    return result;
}

}  // namespace

TEST(Startup, SecondInstanceIsRefusedWhileMultipleStartupIsOn)
{
    // No settings file: the option defaults to on.
    ScratchFolder folder;
    std::wstring exe = InstallLowpane(folder.path());
    LowpaneProcess first(exe);
    // The first instance needs its window before the second starts; otherwise either of them could
    // be the one refused.
    ASSERT_NE(nullptr, first.WaitForMainWindow());

    LowpaneProcess second(exe, L"/change 5");
    HWND box = second.WaitForDialog();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(L"Lowpane", WindowText(box));
    EXPECT_EQ(L"多重起動です。\n現在、多重起動禁止設定になっています。", MessageBoxText(box));
    EXPECT_EQ(std::vector<std::wstring>{L"OK"}, ButtonTexts(box));
    // Refused before any window exists: no main window of its own.
    EXPECT_TRUE(TopLevelWindowsOf(second.processId(), L"LOWPANE_MAIN").empty());

    // The refused process ends only after its message box is answered.
    PressDialogButton(box, IDOK);
    int exitCode = 0;
    ASSERT_TRUE(second.WaitForExit(10000, &exitCode));
    EXPECT_EQ(-1, exitCode);
    // The refused instance never handled its command line.
    EXPECT_EQ(-100, StoredCurrent(SettingsFileIn(folder.path())));
    // The first one runs on.
    EXPECT_FALSE(TopLevelWindowsOf(first.processId(), L"LOWPANE_MAIN").empty());
}

TEST(Startup, BothInstancesRunWhileMultipleStartupIsOff)
{
    ScratchFolder folder;
    std::wstring exe = InstallLowpane(folder.path());
    ASSERT_TRUE(WriteFileBytes(SettingsFileIn(folder.path()), "[OPTION]\r\nMULTIPLE_STARTUP=0\r\n"));
    LowpaneProcess first(exe);
    ASSERT_NE(nullptr, first.WaitForMainWindow());
    LowpaneProcess second(exe);
    ASSERT_NE(nullptr, second.WaitForMainWindow());
    // "#32770" is the window class of dialogs and message boxes, so an empty list means no refusal
    // was shown.
    EXPECT_TRUE(TopLevelWindowsOf(second.processId(), L"#32770").empty());

    int exitCode = -5;
    ASSERT_TRUE(second.Close());
    // With a timeout of zero this only fetches the exit code: the process must have ended by the
    // time Close returns.
    ASSERT_TRUE(second.WaitForExit(0, &exitCode));
    EXPECT_EQ(0, exitCode);
    ASSERT_TRUE(first.Close());
    ASSERT_TRUE(first.WaitForExit(0, &exitCode));
    EXPECT_EQ(0, exitCode);
}

TEST(Startup, ChangeOnTheCommandLineIsSavedAndTheProgramEndsWithZero)
{
    ScratchFolder folder;
    std::wstring exe = InstallLowpane(folder.path());
    LowpaneProcess program(exe, L"/change 3");
    ASSERT_NE(nullptr, program.WaitForMainWindow());
    std::wstring settings = SettingsFileIn(folder.path());
    // The window is visible from outside while it is still being created.
    EXPECT_TRUE(WaitUntil([&] { return StoredCurrent(settings) == 3; }));
    // The save writes the option keys too.
    EXPECT_EQ(1, static_cast<int>(GetPrivateProfileIntW(L"OPTION", L"MULTIPLE_STARTUP", -1, settings.c_str())));
    int exitCode = -5;
    ASSERT_TRUE(program.Close());
    ASSERT_TRUE(program.WaitForExit(0, &exitCode));
    EXPECT_EQ(0, exitCode);
}

struct CommandLineCase {
    const wchar_t* arguments;
    int result;         // 1 when "/apply" was handled
    int storedCurrent;  // -100: nothing saved
};

class StartupCommandLines : public testing::TestWithParam<CommandLineCase> {};

TEST_P(StartupCommandLines, OptionSetsTheCurrentSet)
{
    ScratchFolder folder;
    UseProgramFolder(folder.path());
    // A start value of 7 shows whether the setting in memory was touched when nothing is to be
    // saved.
    SetSetting(&AppSettings::CURRENT, 7);
    SetSetting(&AppSettings::MULTIPLE_STARTUP, 1);
    // The parser gets the whole line, quoted program path first, as GetCommandLineW would give it.
    std::wstring commandLine = std::wstring(L"\"C:\\Tools\\lowpane.exe\" ") + GetParam().arguments;
    EXPECT_EQ(GetParam().result, ParseCommandLineText(commandLine.c_str()));
    EXPECT_EQ(GetParam().storedCurrent, StoredCurrent(System().SettingsFilePath));
    if (GetParam().storedCurrent != -100) {
        EXPECT_EQ(GetParam().storedCurrent, System().Settings.CURRENT);
    } else {
        EXPECT_EQ(7, System().Settings.CURRENT);
    }
}

// The options ignore letter case, and the first one decides: "/apply 7 /change 1" saves 7 and
// returns 1. Numbers outside the range, such as 12 and -1, and text without a number save 0, while
// " 4x" reads as 4. An option without any argument saves nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupCommandLines,
    testing::Values(CommandLineCase{L"/change 3", 0, 3}, CommandLineCase{L"/APPLY 2", 1, 2},
                    CommandLineCase{L"/Change 9", 0, 9}, CommandLineCase{L"/change 12", 0, 0},
                    CommandLineCase{L"/change -1", 0, 0}, CommandLineCase{L"/change abc", 0, 0},
                    CommandLineCase{L"/change \" 4x\"", 0, 4}, CommandLineCase{L"/apply", 0, -100},
                    CommandLineCase{L"/change 3 /apply 4", 0, 3}, CommandLineCase{L"/apply 7 /change 1", 1, 7},
                    CommandLineCase{L"/other 3", 0, -100}, CommandLineCase{L"", 0, -100}));

TEST(Startup, InstanceMutexReportsTheSecondHolder)
{
    HANDLE first = nullptr;
    HANDLE second = nullptr;
    EXPECT_FALSE(AcquireInstanceMutex(&first));
    ASSERT_NE(nullptr, first);
    // The second call reports the existing mutex but still hands out a handle, which has to be
    // closed too.
    EXPECT_TRUE(AcquireInstanceMutex(&second));
    ASSERT_NE(nullptr, second);
    // Never owned by its creator: another thread can take it at once.
    HANDLE thread = CreateThread(nullptr, 0, TryTakeMutex, first, 0, nullptr);
    WaitForSingleObject(thread, 5000);
    // WAIT_OBJECT_0 is 0, so starting at 1 keeps an unfilled result from passing.
    DWORD result = 1;
    GetExitCodeThread(thread, &result);
    CloseHandle(thread);
    EXPECT_EQ(WAIT_OBJECT_0, result);
    CloseHandle(second);
    CloseHandle(first);
}

TEST(Startup, InstanceMutexIsNotHandedToChildProcesses)
{
    HANDLE mutex = nullptr;
    EXPECT_FALSE(AcquireInstanceMutex(&mutex));
    ASSERT_NE(nullptr, mutex);
    // All bits start set, so the inherit bit is clear below only if the call cleared it.
    DWORD flags = 0xFFFFFFFFu;
    ASSERT_TRUE(GetHandleInformation(mutex, &flags));
    EXPECT_EQ(0u, flags & HANDLE_FLAG_INHERIT);
    CloseHandle(mutex);
}
