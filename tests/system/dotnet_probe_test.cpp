/*
 * Checks the .NET notice in three layers: the reading of a runtime listing, the probe that runs
 * dotnet through the shell, and the question built on both. The notice tests call
 * CheckDotNetAtStartup in this process with a chosen Windows level and option, while a second
 * thread records and answers the message box. A named pipe in place of the settings file shows
 * whether that file is opened at all. The last test runs the real program.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "support/lowpane_process.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "system/dotnet_probe.h"
#include "system/settings.h"
#include "system/system_texts.h"

namespace {

// Has version 6 of the desktop runtime on its last line, after two other runtimes of the same
// version.
const char kWithDesktop6[] =
    "Microsoft.AspNetCore.App 6.0.25 [C:\\Program Files\\dotnet\\shared\\Microsoft.AspNetCore.App]\r\n"
    "Microsoft.NETCore.App 6.0.25 [C:\\Program Files\\dotnet\\shared\\Microsoft.NETCore.App]\r\n"
    "Microsoft.WindowsDesktop.App 6.0.25 [C:\\Program Files\\dotnet\\shared\\Microsoft.WindowsDesktop.App]\r\n";
const char kDesktop8Only[] =
    "Microsoft.NETCore.App 8.0.1 [C:\\Program Files\\dotnet\\shared\\Microsoft.NETCore.App]\r\n"
    "Microsoft.WindowsDesktop.App 8.0.1 [C:\\Program Files\\dotnet\\shared\\Microsoft.WindowsDesktop.App]\r\n";

// Fixes the reading rule: on a line holding "WindowsDesktop", the first group of digits after the
// word must equal 6. "006.1" passes since it is 6 as a number, while "16.0.1" gives 16 and fails.
TEST(DotNetListing, DesktopRuntimeOfMajorVersion6IsFound)
{
    struct Case {
        const char* name;
        std::string listing;
        bool found;
    };
    // The limit is the largest signed 32-bit number. 2147483647 still fits, so the search goes on
    // and finds the 6 on the next line; 99999999999 does not fit and ends the search, even with a
    // 6 following.
    const Case cases[] = {
        {"desktop 6.0.x among others", kWithDesktop6, true},
        {"desktop 8.0.x alone", kDesktop8Only, false},
        {"8.0.x then 6.0.x", std::string(kDesktop8Only) + "Microsoft.WindowsDesktop.App 6.0.2 [x]\n", true},
        {"6.0.x of other runtimes only",
         "Microsoft.NETCore.App 6.0.25 [x]\nMicrosoft.AspNetCore.App 6.0.25 [x]\n", false},
        {"text without digits then 6", "WindowsDesktop runtime, version six is 6.0.1\n", true},
        {"first digits count: 16.0.1 is 16", "Microsoft.WindowsDesktop.App 16.0.1 [x]\n", false},
        {"5 and 7 are passed over", "Microsoft.WindowsDesktop.App 5.0.1\nMicrosoft.WindowsDesktop.App 7.0.1\n",
         false},
        {"carriage return before line feed", "Microsoft.WindowsDesktop.App 6.0.1\r\nMicrosoft.NETCore.App 6.0.1\r\n",
         true},
        {"last line without line feed", "Microsoft.NETCore.App 8.0.1\nMicrosoft.WindowsDesktop.App 6.0.1", true},
        {"leading zeros", "WindowsDesktop 006.1\n", true},
        {"word in lower case", "Microsoft.windowsdesktop.App 6.0.1\n", false},
        {"word split over two lines", "Microsoft.Windows\nDesktop.App 6.0.1\n", false},
        {"no digits after the word on its line", "Microsoft.WindowsDesktop.App\n6.0.1\n", false},
        {"group too large for 32 bits", "Microsoft.WindowsDesktop.App 99999999999.0\n", false},
        {"group too large ends the search", "WindowsDesktop 99999999999\nWindowsDesktop 6.0.1\n", false},
        {"largest 32-bit group is only a number", "WindowsDesktop 2147483647\nWindowsDesktop 6.0.1\n", true},
        {"the shell's own error text", "'dotnet' is not recognized as an internal or external command\r\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, ListingHasDotNet6(c.listing.c_str()));
    }
}

// The two texts differ only in the final "6" behind 8000 dots, so a search that cut long lines
// short would miss it.
TEST(DotNetListing, LongLineWithoutDigitsIsSearchedToTheEnd)
{
    std::string listing = "Microsoft.WindowsDesktop.App ";
    listing.append(8000, '.');
    std::string withSix = listing + "6";
    EXPECT_FALSE(ListingHasDotNet6(listing.c_str()));
    EXPECT_TRUE(ListingHasDotNet6(withSix.c_str()));
}

TEST(DotNetProbe, RunsDotnetThroughTheShellAndReadsItsListing)
{
    ScratchFolder folder;
    const std::wstring dotnet = InstallDotNet(folder.path(), kWithDesktop6);
    EXPECT_TRUE(IsDotNet6Installed());
    const std::vector<std::string> calls = DotNetCalls(dotnet);
    ASSERT_EQ(1u, calls.size());
    EXPECT_NE(std::string::npos, calls[0].find("--list-runtimes"));
}

// Version 8 alone, an empty listing and version 6 of another runtime all count as missing. Each
// listing gets its own folder, so its log holds just the one call.
TEST(DotNetProbe, OtherListingsCountAsMissing)
{
    const std::string listings[] = {kDesktop8Only, "", "Microsoft.NETCore.App 6.0.25 [x]\r\n"};
    for (const std::string& listing : listings) {
        SCOPED_TRACE(listing);
        ScratchFolder folder;
        const std::wstring dotnet = InstallDotNet(folder.path(), listing);
        EXPECT_FALSE(IsDotNet6Installed());
        EXPECT_EQ(1u, DotNetCalls(dotnet).size());
    }
}

TEST(DotNetProbe, WithoutDotnetOnThePathTheRuntimeIsMissing)
{
    // The system folders stay on the path so that the shell itself can still be found; only dotnet
    // is not.
    SetEnvironmentVariableW(L"PATH", L"C:\\windows\\system32;C:\\windows");
    EXPECT_FALSE(IsDotNet6Installed());
}

// What a message box of this process looked like, and the answer it got.
struct BoxSeen {
    // Counts the boxes; a 0 means no question came and the other fields keep their defaults. With
    // several boxes, the texts, owner and buttons are those of the last one.
    int shown = 0;
    std::wstring text;
    std::wstring caption;
    HWND owner = nullptr;
    bool yes = false, no = false, cancel = false, ok = false;
    bool informationIcon = false;
};

// LoadIconW gives the same shared handle for a system icon each time, so comparing handles is
// enough. A box without an icon control gives false.
bool ShowsTheInformationIcon(HWND box)
{
    HWND control = MessageBoxIcon(box);
    HICON icon = control ? reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0)) : nullptr;
    return icon && icon == LoadIconW(nullptr, IDI_INFORMATION);
}

// A button that exists but is hidden counts as absent, since the user could not press it.
bool HasVisibleButton(HWND box, int id)
{
    HWND button = GetDlgItem(box, id);
    return button && IsWindowVisible(button);
}

// Answers the message boxes that the main thread shows, from a second thread.
class BoxAnswerer {
public:
    // The thread starts polling at once, before the main thread opens a box and is held in its
    // modal loop.
    explicit BoxAnswerer(int answer) : answer_(answer), thread_([this] { Run(); }) {}
    ~BoxAnswerer() { Stop(); }
    // Joins before handing out seen_, so the caller reads it without a lock. The destructor may
    // call it again: the thread is then no longer joinable and the result stays as it was. The
    // reference lasts as long as this object.
    const BoxSeen& Stop()
    {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        return seen_;
    }

private:
    // Looks for visible dialogs of this process every 20 ms until told to stop. Everything is
    // recorded before the button is pressed, because the press destroys the box.
    void Run()
    {
        while (!stop_) {
            for (HWND box : TopLevelWindowsOf(GetCurrentProcessId(), L"#32770")) {
                // Skips a box that is still being set up or is already closing.
                if (!IsWindowVisible(box)) {
                    continue;
                }
                ++seen_.shown;
                seen_.text = MessageBoxText(box);
                seen_.caption = WindowText(box);
                seen_.owner = GetWindow(box, GW_OWNER);
                seen_.yes = HasVisibleButton(box, IDYES);
                seen_.no = HasVisibleButton(box, IDNO);
                seen_.cancel = HasVisibleButton(box, IDCANCEL);
                seen_.ok = HasVisibleButton(box, IDOK);
                seen_.informationIcon = seen_.informationIcon || ShowsTheInformationIcon(box);
                PressDialogButton(box, answer_);
                // Without this wait the next round could find the same box still closing and count
                // it twice.
                WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000);
            }
            Sleep(20);
        }
    }

    int answer_;
    std::atomic<bool> stop_{false};
    BoxSeen seen_;
    // Declared last so that it is built last: Run uses answer_, stop_ and seen_, which must exist
    // before the thread starts.
    std::thread thread_;
};

class DotNetNotice : public testing::Test {
protected:
    // Puts every condition for the question in place: Windows 10 or later, the option on, and a
    // fresh folder with no switch written. Each test then takes one away or chooses the runtime
    // listing.
    void SetUp() override
    {
        UseProgramFolder(folder_.path());
        SetWindows10OrLater(1);
        SetSetting(&AppSettings::VIRTUAL_DESKTOP, 1);
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(nullptr, owner_);
    }
    void TearDown() override { DestroyWindow(owner_); }

    std::wstring Switch() const
    {
        // The "absent" default tells a switch that was never written from one written as "0".
        wchar_t value[32] = {};
        GetPrivateProfileStringW(L"OTHERS", L"DOTNET_NOTIFICATION", L"absent", value, 32, System().SettingsFilePath);
        return value;
    }

    // The answerer must be running first, as CheckDotNetAtStartup does not return while its box is
    // open. Returns a copy, since the answerer ends with this call.
    BoxSeen CheckAnswering(int answer)
    {
        BoxAnswerer answerer(answer);
        CheckDotNetAtStartup(owner_);
        return answerer.Stop();
    }

    ScratchFolder folder_;
    HWND owner_ = nullptr;
};

TEST_F(DotNetNotice, MissingRuntimeShowsTheQuestionWithItsTextCaptionButtonsAndIcon)
{
    const std::wstring dotnet = InstallDotNet(folder_.path(), kDesktop8Only);
    BoxSeen seen = CheckAnswering(IDCANCEL);
    ASSERT_EQ(1, seen.shown);
    EXPECT_EQ(std::wstring(LOWPANE_TEXT_DOTNET_MISSING), seen.text);
    EXPECT_EQ(std::wstring(L"確認 - Lowpane"), seen.caption);
    EXPECT_EQ(owner_, seen.owner);
    EXPECT_TRUE(seen.yes);
    EXPECT_TRUE(seen.no);
    EXPECT_TRUE(seen.cancel);
    EXPECT_FALSE(seen.ok);
    EXPECT_TRUE(seen.informationIcon);
    EXPECT_EQ(1u, DotNetCalls(dotnet).size());
}

// Compares with the text written out. The other tests compare the box with the constant itself and
// would not notice a change of its wording.
TEST_F(DotNetNotice, TextHasItsFourLines)
{
    const std::wstring text = LOWPANE_TEXT_DOTNET_MISSING;
    EXPECT_EQ(std::wstring(L"「.NET 6.0」のランタイムがインストールされていません。\n"
                           L"仮想デスクトップに対応しなくてもいい場合は、インストールの必要はありません。\n"
                           L"「設定」→「仮想デスクトップに対応」のチェックを外して下さい。\n"
                           L"このメッセージを次回以降表示しない場合は、「いいえ」を押下して下さい。"),
              text);
}

TEST_F(DotNetNotice, OnlyNoTurnsTheNoticeOff)
{
    struct Case {
        int answer;
        const wchar_t* switchAfter;
    };
    const Case cases[] = {{IDYES, L"absent"}, {IDCANCEL, L"absent"}, {IDNO, L"0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Removes what the previous answer may have written, so that "absent" after Yes or Cancel
        // speaks for that answer alone.
        DeleteFileW(System().SettingsFilePath);
        InstallDotNet(folder_.path(), "");
        BoxSeen seen = CheckAnswering(c.answer);
        EXPECT_EQ(1, seen.shown);
        EXPECT_EQ(std::wstring(c.switchAfter), Switch());
    }
}

// The second check would be answered with Cancel if a box came; shown staying 0 and the log
// staying at one call prove that the stored "0" stops both steps.
TEST_F(DotNetNotice, AfterNoNeitherTheProbeRunsNorTheQuestionComes)
{
    const std::wstring dotnet = InstallDotNet(folder_.path(), kDesktop8Only);
    ASSERT_EQ(1, CheckAnswering(IDNO).shown);
    ASSERT_EQ(L"0", Switch());
    ASSERT_EQ(1u, DotNetCalls(dotnet).size());

    EXPECT_EQ(0, CheckAnswering(IDCANCEL).shown);
    EXPECT_EQ(1u, DotNetCalls(dotnet).size());
}

// 2 is neither the off value nor a missing entry. The question still comes, and Cancel leaves the
// 2 as it was.
TEST_F(DotNetNotice, SwitchReadAsAnyNonzeroNumberStillAllowsTheQuestion)
{
    WriteFileBytes(System().SettingsFilePath, std::string("[OTHERS]\r\nDOTNET_NOTIFICATION=2\r\n"));
    InstallDotNet(folder_.path(), "");
    EXPECT_EQ(1, CheckAnswering(IDCANCEL).shown);
    EXPECT_EQ(L"2", Switch());
}

// With version 6 listed the probe runs once, no box opens and the switch is not written.
TEST_F(DotNetNotice, InstalledRuntimeAsksNothing)
{
    const std::wstring dotnet = InstallDotNet(folder_.path(), kWithDesktop6);
    EXPECT_EQ(0, CheckAnswering(IDCANCEL).shown);
    EXPECT_EQ(1u, DotNetCalls(dotnet).size());
    EXPECT_EQ(L"absent", Switch());
}

TEST_F(DotNetNotice, BelowWindows10NothingIsProbedOrAsked)
{
    // Overrides the level from SetUp. The listing is empty, so a probe would lead to the question;
    // no logged call shows that the check stops before it.
    SetWindows10OrLater(0);
    const std::wstring dotnet = InstallDotNet(folder_.path(), "");
    EXPECT_EQ(0, CheckAnswering(IDCANCEL).shown);
    EXPECT_TRUE(DotNetCalls(dotnet).empty());
}

// A settings "file" that is a pipe of ours: any attempt to read it connects.
class ReadWatch {
public:
    // The pipe is overlapped, so ConnectNamedPipe returns at once and the event is signalled when
    // somebody opens the name. One instance is allowed, so a watch must be gone before the next is
    // made.
    ReadWatch()
    {
        pipe_ = CreateNamedPipeW(kName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 4096, 4096, 0,
                                 nullptr);
        overlapped_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ConnectNamedPipe(pipe_, &overlapped_);
        // The reader gets the pipe closed on it at once, so it never waits for data.
        watcher_ = std::thread([this] {
            while (!stop_) {
                // The short wait lets the loop see stop_ when nobody ever connects.
                if (WaitForSingleObject(overlapped_.hEvent, 20) == WAIT_OBJECT_0) {
                    opened_ = true;
                    DisconnectNamedPipe(pipe_);
                    return;
                }
            }
        });
    }
    // The thread is joined before the pipe and the event it uses are closed. CancelIo reaches only
    // requests issued by the calling thread, so a watch has to be destroyed on the thread that
    // made it.
    ~ReadWatch()
    {
        stop_ = true;
        watcher_.join();
        CancelIo(pipe_);
        CloseHandle(pipe_);
        CloseHandle(overlapped_.hEvent);
    }
    bool valid() const { return pipe_ != INVALID_HANDLE_VALUE && overlapped_.hEvent; }
    // Gives the watcher up to 500 ms to notice a connection. A false answer therefore takes the
    // whole time.
    bool opened()
    {
        WaitUntil([&] { return opened_.load(); }, 500);
        return opened_;
    }

    static constexpr const wchar_t* kName = L"\\\\.\\pipe\\lowpane-settings-read-watch";

private:
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped_ = {};
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread watcher_;
};

// Version 6 is listed, so no question comes in either case and the pipe alone tells them apart:
// untouched below Windows 10, opened from Windows 10 on.
TEST_F(DotNetNotice, SettingsFileIsReadOnlyFromWindows10On)
{
    const std::wstring dotnet = InstallDotNet(folder_.path(), kWithDesktop6);
    struct Case {
        int windows10OrLater;
        bool read;
    };
    const Case cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows10OrLater);
        ReadWatch watch;
        ASSERT_TRUE(watch.valid());
        // Must follow the making of the watch, so that the pipe is there when the check opens its
        // settings file.
        UseSettingsFile(ReadWatch::kName);
        SetWindows10OrLater(c.windows10OrLater);
        EXPECT_EQ(0, CheckAnswering(IDCANCEL).shown);
        EXPECT_EQ(c.read, watch.opened());
    }
    // The switch read as its default, so the probe ran once, at Windows 10.
    EXPECT_EQ(1u, DotNetCalls(dotnet).size());
}

TEST_F(DotNetNotice, SwitchOffMeansNoProbe)
{
    WriteFileBytes(System().SettingsFilePath, std::string("[OTHERS]\r\nDOTNET_NOTIFICATION=0\r\n"));
    const std::wstring dotnet = InstallDotNet(folder_.path(), "");
    EXPECT_EQ(0, CheckAnswering(IDCANCEL).shown);
    EXPECT_TRUE(DotNetCalls(dotnet).empty());
}

// The option is looked at before the settings file: with it off the pipe is not opened, although
// Windows 10 is reported and the runtime is missing.
TEST_F(DotNetNotice, WithVirtualDesktopsOffNothingIsReadProbedOrAsked)
{
    SetSetting(&AppSettings::VIRTUAL_DESKTOP, 0);
    const std::wstring dotnet = InstallDotNet(folder_.path(), "");
    ReadWatch watch;
    ASSERT_TRUE(watch.valid());
    UseSettingsFile(ReadWatch::kName);
    EXPECT_EQ(0, CheckAnswering(IDCANCEL).shown);
    EXPECT_FALSE(watch.opened());
    EXPECT_TRUE(DotNetCalls(dotnet).empty());
}

// The real program in a prefix that reports Windows 7.
TEST(DotNetNoticeProgram, BelowWindows10TheProgramStartsWithoutProbeOrQuestion)
{
    ScratchFolder folder;
    const std::wstring dotnet = InstallDotNet(folder.path(), "");
    LowpaneProcess lowpane(InstallLowpane(folder.path()), L"/change 4");
    ASSERT_TRUE(lowpane.started());
    ASSERT_NE(nullptr, lowpane.WaitForMainWindow());
    const std::wstring settings = folder.file(CurrentUserName() + L"_lowpane.ini");
    // A missing file or entry reads as 0, so the wait ends only once the program has written 4,
    // which shows that the command line was handled with no question answered.
    ASSERT_TRUE(
        WaitUntil([&] { return GetPrivateProfileIntW(L"KEYWORD_SET", L"CURRENT", 0, settings.c_str()) == 4; }));
    EXPECT_EQ(nullptr, lowpane.WaitForDialog(1500));
    EXPECT_TRUE(DotNetCalls(dotnet).empty());
    EXPECT_TRUE(lowpane.Close());
}

}  // namespace
