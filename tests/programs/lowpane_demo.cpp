// Shows a newcomer what Lowpane does, for a screenshot: puts up a stand-in
// for the shell's desktop (Wine has none), starts lowpane.exe in a scratch
// folder, has another program (window_host.exe) open a sample window with
// a Japanese title, pins it through the real tray menu, then opens the
// menu again on "登録解除(&T)" so the window's label is on screen. It
// writes "menu-open.flag" beside itself and waits (up to a minute) for
// "shot-done.flag"; then it closes the menu, ends Lowpane through the
// menu's exit item and checks that the window was given back. Exit code 0
// when every step worked; "demo-result.txt" beside it says "ok" or which
// step failed.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "support/foreign_windows.h"
#include "support/scenario_support.h"
#include "support/test_support.h"

namespace {

const wchar_t kSampleTitle[] = L"議事録 - メモ帳";
const wchar_t kSampleClass[] = L"LowpaneDemoWindow";
const wchar_t kSampleText[] = L"2026年12月 定例会議\r\n\r\n・議題 1: 来期の計画\r\n・議題 2: デスクトップの整理\r\n\r\n"
                              L"この窓は Lowpane でデスクトップに固定されています。";
// Where the tray menu opens: it opens at the cursor.
const POINT kMenuPlace = {520, 120};

// The stand-in desktop takes a class already registered under its name:
// ours paint a wallpaper colour, so the screenshot shows where the desktop is.
void RegisterWallpaperClasses()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = CreateSolidBrush(RGB(58, 110, 165));
    for (const wchar_t* name : {L"Progman", L"SHELLDLL_DefView"}) {
        windowClass.lpszClassName = name;
        RegisterClassW(&windowClass);
    }
}

std::wstring Beside(const wchar_t* name)
{
    return BinaryFolder() + name;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The outcome for the script, which cannot see this program's exit code
// through the Wine desktop that runs it.
int Report(const char* outcome)
{
    if (FILE* file = _wfopen(Beside(L"demo-result.txt").c_str(), L"w")) {
        fprintf(file, "%s\n", outcome);
        fclose(file);
    }
    return strcmp(outcome, "ok") == 0 ? 0 : 1;
}

int Fail(const char* step)
{
    fprintf(stderr, "lowpane_demo: %s\n", step);
    return Report(step);
}

// Lowpane and the window host are started from here and so belong to
// this job: should the demo crash, they end with it instead of keeping the
// Wine desktop, and the script that waits for it, open. The handle stays
// open until the process ends.
void EndHelpersWithThisProcess()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) {
        return;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess())) {
        CloseHandle(job);
    }
}

int RunDemo()
{
    EndHelpersWithThisProcess();
    RegisterWallpaperClasses();
    FakeDesktopHost desktop(L"Progman", true);
    if (!desktop.window() || GetShellWindow() != desktop.window()) {
        return Fail("the stand-in desktop is not the shell's");
    }
    // Below every window, as the real desktop is.
    SetWindowPos(desktop.window(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    ForeignWindowHost notes;
    HWND sample = notes.Create(kSampleTitle, kSampleClass, kForeignDefaultStyle, 0, 40, 40, 440, 260);
    if (!sample) {
        return Fail("no sample window");
    }
    // Its contents, drawn by its own program.
    notes.CreateChild(sample, kSampleText, 16, 16, 400, 190, L"STATIC");
    PumpMessagesFor(300);

    ScenarioProgram lowpane;
    if (!lowpane.main()) {
        return Fail("no Lowpane main window");
    }
    if (!MoveCursorTo(kMenuPlace)) {
        return Fail("the mouse did not move");
    }

    // Pinned through "ウィンドウ登録(&W)".
    if (!PinThroughMenu(lowpane, sample, desktop.window())) {
        return Fail("pinning through the menu did not work");
    }
    // Its contents again, now drawn inside the desktop.
    RedrawWindow(sample, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    PumpMessagesFor(500);

    // The menu again, open on "登録解除(&T)", the second item, with the sample's label.
    HWND menu = lowpane.OpenMenu();
    if (!menu) {
        return Fail("the menu did not open again");
    }
    for (UINT key : {VK_DOWN, VK_DOWN, VK_RIGHT}) {
        PostKey(menu, key);
    }
    PumpMessagesFor(800);
    if (FILE* flag = _wfopen(Beside(L"menu-open.flag").c_str(), L"w")) {
        fclose(flag);
    }
    WaitUntil([] { return Exists(Beside(L"shot-done.flag")); }, 60000);

    // Submenu first, then the menu itself.
    for (int i = 0; i < 4 && VisibleMenuOf(lowpane.pid()); ++i) {
        PostKey(VisibleMenuOf(lowpane.pid()), VK_ESCAPE);
        PumpMessagesFor(150);
    }
    if (!WaitUntil([&] { return VisibleMenuOf(lowpane.pid()) == nullptr; }, 5000)) {
        return Fail("the menu did not close");
    }
    if (!lowpane.ExitThroughMenu()) {
        return Fail("Lowpane did not end through its menu");
    }
    if (!IsReleased(sample)) {
        return Fail("the sample window was not given back");
    }
    return Report("ok");
}

}  // namespace

int wmain()
{
    DeleteFileW(Beside(L"menu-open.flag").c_str());
    DeleteFileW(Beside(L"shot-done.flag").c_str());
    DeleteFileW(Beside(L"demo-result.txt").c_str());
    return RunDemo();
}
