// Companions through the operations that pin and release windows, and the
// menu's virtual-desktop toggle.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/commands.h"
#include "app/start_steps.h"
#include "pinning/companion.h"
#include "pinning/registered_windows.h"
#include "support/foreign_windows.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "system/settings.h"

namespace {

// Gives the handle as a decimal number, the form in which a companion receives it as an argument.
std::wstring HandleText(HWND window)
{
    return std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
}

// PruneClosedWindows wants a callback, and these tests check the companions instead of what it
// reports.
void IgnoreEntry(int, HWND, void*) {}

class CompanionOfPinnedWindows : public testing::Test {
protected:
    void SetUp() override
    {
        UseProgramFolder(folder_.path());
        companionExe_ = InstallCompanion(folder_.path());
        ASSERT_TRUE(host_.running());
        ASSERT_NE(nullptr, desktop_.window());
        SetWindows10OrLater(1);
        HandPinningItsSetUp();
        SetSetting(&AppSettings::VIRTUAL_DESKTOP, 1);
        HandPinningItsSetUp();
    }

    void TearDown() override
    {
        UnregisterAll();
        EndAllCompanions();
    }

    HWND Pin(const std::wstring& title)
    {
        HWND window = host_.Create(title);
        // EXPECT is used because the fatal ASSERT macros return without a value and cannot stand
        // in a function that returns a handle.
        EXPECT_NE(nullptr, window);
        EXPECT_EQ(1, RegisterWindow(window));
        return window;
    }

    // The one companion record for `window`; its process id, or 0.
    DWORD CompanionProcessOf(HWND window) const
    {
        DWORD found = 0;
        int count = 0;
        for (const CompanionRecord& record : CompanionRecords(companionExe_)) {
            // A complete record has four arguments; the one at index 1 is the handle of the pinned
            // window and the one at index 3 its title.
            if (record.arguments.size() == 4 && record.arguments[1] == HandleText(window)) {
                found = record.processId;
                ++count;
            }
        }
        // Two records for one window also give 0, so a companion started twice makes the waits
        // fail. After a restart the closed record still counts, and this lookup no longer gives an
        // id.
        return count == 1 ? found : 0;
    }

    bool WaitForCompanionOf(HWND window)
    {
        // Waits for both the record and the companion's window, as the process starts on its own
        // time.
        return WaitUntil([&] { return CompanionProcessOf(window) != 0 && FindCompanionWindow(window) != nullptr; });
    }

    ScratchFolder folder_;
    std::wstring companionExe_;
    ForeignWindowHost host_;
    FakeDesktopHost desktop_{L"Progman", true};
};

TEST_F(CompanionOfPinnedWindows, PinningStartsOneAndReleasingClosesIt)
{
    HWND window = Pin(L"pinned by hand");
    ASSERT_TRUE(WaitForCompanionOf(window));
    const std::vector<CompanionRecord> records = CompanionRecords(companionExe_);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(L"pinned by hand", records[0].arguments[3]);

    UnregisterWindow(PinnedWindowAt(0));
    // The id is looked up after the release, which works because the closed companion's record
    // remains.
    EXPECT_TRUE(WaitForCompanionClosed(companionExe_, CompanionProcessOf(window)));
}

TEST_F(CompanionOfPinnedWindows, ReleasingAllClosesEveryCompanion)
{
    std::vector<HWND> windows = {Pin(L"one"), Pin(L"two")};
    for (HWND window : windows) {
        ASSERT_TRUE(WaitForCompanionOf(window));
    }
    UnregisterAll();
    for (HWND window : windows) {
        EXPECT_TRUE(WaitForCompanionClosed(companionExe_, CompanionProcessOf(window)));
    }
}

TEST_F(CompanionOfPinnedWindows, PruningAClosedWindowClosesItsCompanion)
{
    HWND gone = Pin(L"soon gone");
    HWND stays = Pin(L"stays");
    ASSERT_TRUE(WaitForCompanionOf(gone));
    ASSERT_TRUE(WaitForCompanionOf(stays));

    // The window is a child of this thread's stand-in desktop: destroying it
    // may wait for this thread, which keeps handling messages meanwhile.
    volatile LONG destroyed = 0;
    std::thread destroyer([&] {
        host_.Destroy(gone);
        InterlockedExchange(&destroyed, 1);
    });
    // Must come before join, which would block this thread without handling messages and could
    // leave the destroying thread waiting for it.
    WaitUntil([&] { return destroyed != 0; }, 20000);
    destroyer.join();
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(gone); }));
    PruneClosedWindows(IgnoreEntry, nullptr);
    EXPECT_TRUE(WaitForCompanionClosed(companionExe_, CompanionProcessOf(gone)));
    // Leaves time for a mistaken close of the other companion to be recorded before the check that
    // it is still open.
    PumpMessagesFor(500);
    for (const CompanionRecord& record : CompanionRecords(companionExe_)) {
        if (record.processId == CompanionProcessOf(stays)) {
            EXPECT_FALSE(record.closed);
        }
    }
}

TEST_F(CompanionOfPinnedWindows, ReleasingWithTheOptionOffStillClosesTheCompanion)
{
    HWND window = Pin(L"option goes off");
    ASSERT_TRUE(WaitForCompanionOf(window));
    SetSetting(&AppSettings::VIRTUAL_DESKTOP, 0);
    HandPinningItsSetUp();
    UnregisterWindow(PinnedWindowAt(0));
    EXPECT_TRUE(WaitForCompanionClosed(companionExe_, CompanionProcessOf(window)));
}

TEST_F(CompanionOfPinnedWindows, PinningWithTheOptionOffStartsNone)
{
    SetSetting(&AppSettings::VIRTUAL_DESKTOP, 0);
    HandPinningItsSetUp();
    Pin(L"no companion");
    PumpMessagesFor(1500);
    EXPECT_TRUE(CompanionRecords(companionExe_).empty());
}

TEST_F(CompanionOfPinnedWindows, MenuToggleClosesThemAllAndStartsThemAgain)
{
    HWND mainWindow = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
    std::vector<HWND> windows = {Pin(L"left"), Pin(L"right")};
    for (HWND window : windows) {
        ASSERT_TRUE(WaitForCompanionOf(window));
    }

    DispatchCommand(mainWindow, kCmdToggleVirtualDesktop);
    EXPECT_EQ(0, System().Settings.VIRTUAL_DESKTOP);
    for (HWND window : windows) {
        EXPECT_TRUE(WaitForCompanionClosed(companionExe_, CompanionProcessOf(window)));
    }
    ASSERT_TRUE(WaitUntil([&] { return !FindCompanionWindow(windows[0]) && !FindCompanionWindow(windows[1]); }));

    DispatchCommand(mainWindow, kCmdToggleVirtualDesktop);
    EXPECT_EQ(1, System().Settings.VIRTUAL_DESKTOP);
    EXPECT_TRUE(WaitForCompanionCount(companionExe_, 4));
    EXPECT_TRUE(WaitUntil([&] { return FindCompanionWindow(windows[0]) && FindCompanionWindow(windows[1]); }));
    DestroyWindow(mainWindow);
}

}  // namespace
