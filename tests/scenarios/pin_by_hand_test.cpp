#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario_test.h"

// Pinning and releasing by hand through the real tray menu, with titles
// that a careless program would take for format strings or access keys.
class PinByHand : public ScenarioTest {};

TEST_F(PinByHand, ChosenWindowIsPinnedAndItsReleaseItemGivesItBack)
{
    HWND window = host.Create(L"見積書 - メモ帳", L"Notepad");
    ASSERT_NE(nullptr, window);
    const WindowStyles before = StylesOf(window);
    ASSERT_TRUE(program.Start());

    ASSERT_TRUE(PinByMenu(window));
    EXPECT_NE(0, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(-1, CandidateIndexOf(window)) << "a pinned window is no candidate";

    // "最小化/元に戻す(&S)", the third item, toggles it.
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(2, 0)));
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }, 5000));
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(2, 0)));
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) == FALSE; }, 5000));

    ASSERT_TRUE(program.Choose(KeysForRelease(0)));
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(window); }, 10000));
    // Top-level is the give-back's first step; the others follow in the
    // window's program.
    EXPECT_TRUE(WaitUntil([&] { return StylesOf(window) == before; }, 5000));
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(PinByHand, TitlesWithFormatCharactersQuotesAndAmpersandsArePinnedAndReleased)
{
    const std::wstring titles[] = {
        L"%s%n%s%n%x%ls%%",
        L"Save && Exit & \"quoted\" 'single' %d",
        std::wstring(200, L'長') + L"%n",
        L"",
    };
    std::vector<HWND> windows;
    for (const std::wstring& title : titles) {
        HWND window = host.Create(title, L"Format%sClass&\"");
        ASSERT_NE(nullptr, window);
        windows.push_back(window);
    }
    ASSERT_TRUE(program.Start());
    for (HWND window : windows) {
        ASSERT_TRUE(PinByMenu(window)) << Utf8(WindowText(window));
    }
    // Every label is formatted again for the next menu: the program must
    // still be there to open it.
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    EXPECT_TRUE(Responds(program.main()));
    // Release them one by one through the first release item.
    for (size_t i = 0; i < windows.size(); ++i) {
        ASSERT_TRUE(program.Choose(KeysForRelease(0)));
        ASSERT_TRUE(WaitUntil(
            [&] {
                size_t released = 0;
                for (HWND window : windows) {
                    released += IsReleased(window) ? 1 : 0;
                }
                return released == i + 1;
            },
            10000));
    }
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(PinByHand, ReleasedWindowCanBePinnedAgain)
{
    UseDesktop(L"WorkerW");
    HWND window = host.Create(L"もう一度");
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(PinByMenu(window));
    // "コマンド(&C)" → "全登録解除(&K)".
    ASSERT_TRUE(program.Choose(KeysForSubmenuItem(4, 0)));
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(window); }, 10000));
    ASSERT_TRUE(PinByMenu(window));
    ASSERT_TRUE(program.ExitThroughMenu());
    EXPECT_TRUE(IsReleased(window));
}
