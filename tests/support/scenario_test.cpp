#include "support/scenario_test.h"

ScenarioTest::ScenarioTest(const wchar_t* desktopClass, int desktopX, int desktopY)
    : desktop_(desktopClass ? new FakeDesktopHost(desktopClass, true, desktopX, desktopY) : nullptr)
{
}

void ScenarioTest::SetUp()
{
    ASSERT_TRUE(host.running());
}

void ScenarioTest::UseDesktop(const wchar_t* desktopClass)
{
    // The old one goes first: the program must find only the new one.
    desktop_.reset();
    desktop_.reset(new FakeDesktopHost(desktopClass, true));
}

HWND ScenarioTest::UseDesktopOfAnotherProcess(const wchar_t* desktopClass)
{
    desktop_.reset();
    shell_.reset(new ForeignWindowHost);
    shellDesktop_ = shell_->CreateDesktop(desktopClass);
    return shellDesktop_;
}

void ScenarioTest::StartAndPin(std::initializer_list<HWND> windows)
{
    // All handles are checked before the start, so a window that could not be made fails the test
    // before the program runs.
    for (HWND window : windows) {
        ASSERT_NE(nullptr, window);
    }
    ASSERT_TRUE(program.Start());
    for (HWND window : windows) {
        ASSERT_TRUE(Pin(window)) << Utf8(WindowText(window));
    }
}

void ScenarioTest::KillLeavingPinned(std::initializer_list<HWND> windows)
{
    // The menu opens only once the pinning command has run to its end.
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    ASSERT_TRUE(FileExists(program.pinnedRecordFile()));
    ASSERT_TRUE(program.Kill());
    // Nothing gave them back: they are still children of the desktop.
    for (HWND window : windows) {
        ASSERT_TRUE(Pinned(window));
    }
}

bool ScenarioTest::WaitPinned(HWND window, DWORD timeoutMilliseconds)
{
    return WaitUntil([&] { return Pinned(window); }, timeoutMilliseconds);
}
