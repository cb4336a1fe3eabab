#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "pinning/candidates.h"
#include "support/foreign_windows.h"
#include "support/lowpane_process.h"
#include "support/test_support.h"

// The real program, driven from this process the way the user drives it:
// a right click on the tray icon opens the menu, keys choose an item.
namespace {

// The window's real parent: GetParent gives a popup's owner instead.
HWND RealParent(HWND window)
{
    return GetAncestor(window, GA_PARENT);
}

HWND VisibleMenuOf(DWORD processId)
{
    for (HWND window : TopLevelWindowsOf(processId, L"#32768")) {
        if (IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

void PostKey(HWND window, UINT key)
{
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    Sleep(50);
}

// Opens the tray menu and types `keys` into it; true when the menu opened
// and closed again.
bool ChooseFromTrayMenu(LowpaneProcess& program, HWND mainWindow, const std::vector<UINT>& keys)
{
    PostMessageW(mainWindow, WM_APP, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    if (!WaitUntil([&] { return (menu = VisibleMenuOf(program.processId())) != nullptr; }, 10000)) {
        return false;
    }
    for (UINT key : keys) {
        PostKey(menu, key);
    }
    return WaitUntil([&] { return VisibleMenuOf(program.processId()) == nullptr; }, 10000);
}

std::vector<HWND> CandidateHandles()
{
    CollectCandidates();
    std::vector<HWND> handles;
    for (int i = 0; i < g_app.Candidates.count; ++i) {
        handles.push_back(g_app.Candidates.candidates[i].handle);
    }
    return handles;
}

// Where the program will list the window: it collects the candidates the
// same way from the same screen. Windows that come with the program's
// start (Wine shows its tray in a window of its own) must have settled.
int CandidateIndexOf(HWND window)
{
    std::vector<HWND> before = CandidateHandles();
    for (int round = 0; round < 20; ++round) {
        PumpMessagesFor(300);
        std::vector<HWND> now = CandidateHandles();
        if (now == before) {
            break;
        }
        before = now;
    }
    for (int i = 0; i < g_app.Candidates.count; ++i) {
        if (g_app.Candidates.candidates[i].handle == window) {
            return i;
        }
    }
    return -1;
}

// The candidates of this moment, for a failure message.
std::string DescribeCandidates()
{
    CollectCandidates();
    std::string text;
    for (int i = 0; i < g_app.Candidates.count; ++i) {
        text += "\n" + std::to_string(i) + " " + Utf8(g_app.Candidates.candidates[i].title) + " / " +
                Utf8(g_app.Candidates.candidates[i].className);
    }
    return text;
}

std::vector<UINT> KeysForCandidate(int index)
{
    // First item "ウィンドウ登録(&W)", into its submenu, down to the window.
    std::vector<UINT> keys = {VK_DOWN, VK_RIGHT};
    keys.insert(keys.end(), static_cast<size_t>(index), VK_DOWN);
    keys.push_back(VK_RETURN);
    return keys;
}

}  // namespace

TEST(MenuEndToEnd, PinsThroughACandidateReleasesThroughItsItemAndExitReleasesAll)
{
    ScratchFolder folder;
    const std::wstring exe = InstallLowpane(folder.path());
    FakeDesktopHost desktop(L"Progman", true);
    ForeignWindowHost host;
    ASSERT_TRUE(host.running());
    HWND target = host.Create(L"メニューで固定する窓");
    ASSERT_NE(nullptr, target);

    LowpaneProcess program(exe);
    ASSERT_TRUE(program.started());
    HWND mainWindow = program.WaitForMainWindow();
    ASSERT_NE(nullptr, mainWindow);
    WaitForInputIdle(program.handle(), 10000);

    int index = CandidateIndexOf(target);
    ASSERT_GE(index, 0) << "the window is a candidate";
    ASSERT_TRUE(ChooseFromTrayMenu(program, mainWindow, KeysForCandidate(index)));
    ASSERT_TRUE(WaitUntil([&] { return RealParent(target) == desktop.window(); }, 5000)) << "pinned" << DescribeCandidates();

    // "登録解除(&T)", the second item; its first and only entry.
    ASSERT_TRUE(ChooseFromTrayMenu(program, mainWindow, {VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}));
    ASSERT_TRUE(WaitUntil([&] { return RealParent(target) == GetDesktopWindow(); }, 5000)) << "released";

    index = CandidateIndexOf(target);
    ASSERT_GE(index, 0) << "a released window is a candidate again";
    ASSERT_TRUE(ChooseFromTrayMenu(program, mainWindow, KeysForCandidate(index)));
    ASSERT_TRUE(WaitUntil([&] { return RealParent(target) == desktop.window(); }, 5000)) << "pinned again";

    // Up from no selection is the last item, "終了(&X)".
    ASSERT_TRUE(ChooseFromTrayMenu(program, mainWindow, {VK_UP, VK_RETURN}));
    int exitCode = -1;
    ASSERT_TRUE(program.WaitForExit(20000, &exitCode));
    EXPECT_EQ(0, exitCode);
    EXPECT_EQ(GetDesktopWindow(), RealParent(target)) << "released at exit";
    EXPECT_TRUE(IsWindow(target));
}

TEST(MenuEndToEnd, ExitItemEndsTheProgram)
{
    ScratchFolder folder;
    const std::wstring exe = InstallLowpane(folder.path());
    LowpaneProcess program(exe);
    HWND mainWindow = program.WaitForMainWindow();
    ASSERT_NE(nullptr, mainWindow);
    ASSERT_TRUE(ChooseFromTrayMenu(program, mainWindow, {VK_UP, VK_RETURN}));
    int exitCode = -1;
    ASSERT_TRUE(program.WaitForExit(20000, &exitCode));
    EXPECT_EQ(0, exitCode);
}

TEST(MenuEndToEnd, AboutDialogOpensOnceAndEscapeLeavesItOpen)
{
    ScratchFolder folder;
    const std::wstring exe = InstallLowpane(folder.path());
    LowpaneProcess program(exe);
    HWND mainWindow = program.WaitForMainWindow();
    ASSERT_NE(nullptr, mainWindow);
    PostMessageW(mainWindow, WM_COMMAND, 1003, 0);
    HWND dialog = program.WaitForDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(L"バージョン情報", WindowText(dialog));
    // A second request while it is open opens nothing.
    PostMessageW(mainWindow, WM_COMMAND, 1003, 0);
    PostMessageW(mainWindow, WM_COMMAND, 1015, 0);
    PumpMessagesFor(500);
    size_t dialogs = 0;
    for (HWND window : TopLevelWindowsOf(program.processId(), L"#32770")) {
        dialogs += IsWindowVisible(window) ? 1 : 0;
    }
    EXPECT_EQ(1u, dialogs);
    PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 1);
    PumpMessagesFor(500);
    EXPECT_TRUE(IsWindowVisible(dialog));
    PressDialogButton(dialog, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000));
    EXPECT_TRUE(program.Close());
}
