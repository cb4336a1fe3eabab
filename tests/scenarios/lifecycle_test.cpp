/*
 * Runs the program as a process of its own and checks what each way of ending leaves behind: the
 * files in its folder, its exit code, and the parent and styles of the windows it had pinned. The
 * fixture supplies the program, the process owning the windows and the desktop. Each test starts
 * the program itself, since settings, windows or another desktop class may have to be in place
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/scenario_test.h"

// Start, refusal of a second instance and the end of the program, with
// windows of another process pinned to a stand-in desktop.
namespace {

// The folder must end with a backslash because the pattern is appended as it is: "C:\a\" lists
// what is inside, "C:\a" would list its neighbours starting with "a". Subfolders are included, the
// order is the file system's, and a search that fails gives an empty list.
std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") {
                names.push_back(name);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return names;
}

}  // namespace

class Lifecycle : public ScenarioTest {};

TEST_F(Lifecycle, FirstStartWithoutSettingsWritesNothingAndTheExitItemEndsIt)
{
    ASSERT_TRUE(program.Start());
    EXPECT_TRUE(Responds(program.main()));
    EXPECT_TRUE(VisibleDialogsOf(program.pid()).empty()) << "no message at a plain start";
    // The menu opens and closes without writing anything.
    ASSERT_TRUE(OpenAndCancelTrayMenu(program.main(), program.pid()));
    ASSERT_TRUE(program.ExitThroughMenu());
    std::vector<std::wstring> files = FilesIn(program.folder());
    // Sorting compares character codes, so the capital R puts Readme.txt before lowpane.exe.
    std::sort(files.begin(), files.end());
    EXPECT_EQ((std::vector<std::wstring>{L"Readme.txt", L"lowpane.exe"}), files);
}

TEST_F(Lifecycle, SecondInstanceIsRefusedWhileTheFirstRunsOn)
{
    ASSERT_TRUE(program.Start());
    // An accepted "/apply 4" would save 4 as the current set, so the missing settings file below
    // shows that the refusal comes before the command line takes effect.
    LowpaneProcess second(program.exe(), L"/apply 4");
    HWND box = second.WaitForDialog();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(L"Lowpane", WindowText(box));
    EXPECT_EQ(L"多重起動です。\n現在、多重起動禁止設定になっています。", MessageBoxText(box));
    // The box holds the second process until it is answered, so the wait for its exit has to
    // follow.
    PressDialogButton(box, IDOK);
    int exitCode = 0;
    ASSERT_TRUE(second.WaitForExit(10000, &exitCode));
    EXPECT_EQ(-1, exitCode);
    EXPECT_FALSE(FileExists(program.settingsFile())) << "the refused instance saved nothing";
    EXPECT_TRUE(Responds(program.main()));
    ASSERT_TRUE(program.ExitThroughMenu());
}

TEST_F(Lifecycle, ExitGivesEveryPinnedWindowItsParentAndStylesBack)
{
    struct Case {
        const wchar_t* title;
        DWORD style;
        DWORD exStyle;
    };
    const Case cases[] = {
        {L"普通の窓", kForeignDefaultStyle, 0},
        {L"ツールウィンドウ", WS_POPUP | WS_CAPTION | WS_VISIBLE, WS_EX_TOOLWINDOW},
        {L"最初から半透明", kForeignDefaultStyle, WS_EX_LAYERED},
        {L"枠なし", WS_POPUP | WS_VISIBLE, 0},
    };
    // Both lists run parallel to the cases: index i is the same window in all three.
    std::vector<HWND> windows;
    std::vector<WindowStyles> before;
    for (const Case& c : cases) {
        HWND window = host.Create(c.title, L"LowpaneForeignWindow", c.style, c.exStyle);
        ASSERT_NE(nullptr, window);
        windows.push_back(window);
        before.push_back(StylesOf(window));
    }
    ASSERT_TRUE(program.Start());
    for (HWND window : windows) {
        ASSERT_TRUE(Pin(window)) << Utf8(WindowText(window));
        // Pinning makes every window layered. The third case was layered from the start and must
        // stay so after the exit, while the others must lose the style again.
        EXPECT_NE(0, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    }

    ASSERT_TRUE(program.ExitThroughMenu());
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(Utf8(cases[i].title));
        EXPECT_TRUE(IsReleased(windows[i]));
        EXPECT_TRUE(IsWindowVisible(windows[i]));
        EXPECT_FALSE(IsIconic(windows[i]));
        WindowStyles after = StylesOf(windows[i]);
        EXPECT_EQ(before[i].style, after.style);
        EXPECT_EQ(before[i].exStyle, after.exStyle);
    }
}

TEST_F(Lifecycle, ClosingTheMainWindowFromOutsideReleasesToo)
{
    UseDesktop(L"WorkerW");
    HWND window = host.Create(L"外から閉じる");
    // A fatal failure inside the helper only leaves the helper; the wrapper ends this test too.
    ASSERT_NO_FATAL_FAILURE(StartAndPin({window}));
    // What the session end or a task manager's polite close sends.
    PostMessageW(program.main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(0, program.WaitForEnd());
    EXPECT_TRUE(IsReleased(window));
}
