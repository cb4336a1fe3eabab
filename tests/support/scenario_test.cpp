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

bool ScenarioTest::WaitPinned(HWND window, DWORD timeoutMilliseconds)
{
    return WaitUntil([&] { return Pinned(window); }, timeoutMilliseconds);
}
