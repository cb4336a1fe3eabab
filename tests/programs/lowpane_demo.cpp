// Shows a newcomer what Lowpane does, for a screenshot: puts up a stand-in
// for the shell's desktop (Wine has none), starts lowpane.exe from its own
// folder, opens a sample window with a Japanese title, pins it
// through the real tray menu, then opens the menu again on "登録解除(&T)"
// so the window's label is on screen. It writes "menu-open.flag" beside
// itself and waits (up to a minute) for "shot-done.flag"; then it closes
// the menu, ends Lowpane with its exit command and checks that the window
// was given back. Exit code 0 when every step worked; "demo-result.txt"
// beside it says "ok" or which step failed.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "pinning/candidates.h"
#include "system/settings.h"

namespace {

const wchar_t kSampleTitle[] = L"議事録 - メモ帳";
const wchar_t kSampleClass[] = L"LowpaneDemoWindow";

std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

void Pump(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

// Pumps this thread's messages while waiting: the sample window is ours,
// and pinning it sends it messages.
template <typename Condition>
bool WaitFor(Condition condition, DWORD timeout)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeout) {
            return false;
        }
        Pump(50);
    }
    return true;
}

LRESULT CALLBACK SampleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        InflateRect(&area, -16, -16);
        const wchar_t text[] = L"2026年12月 定例会議\r\n\r\n・議題 1: 来期の計画\r\n・議題 2: デスクトップの整理\r\n\r\n"
                               L"この窓は Lowpane でデスクトップに固定されています。";
        SetBkMode(dc, TRANSPARENT);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        DrawTextW(dc, text, -1, &area, DT_LEFT | DT_WORDBREAK);
        SelectObject(dc, old);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK DesktopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// Wine has no shell desktop: a stand-in "Progman" with its
// "SHELLDLL_DefView" child, the desktop's size, at the bottom.
HWND CreateDesktopStandIn()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DesktopProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = CreateSolidBrush(RGB(58, 110, 165));
    windowClass.lpszClassName = L"Progman";
    RegisterClassW(&windowClass);
    windowClass.lpszClassName = L"SHELLDLL_DefView";
    RegisterClassW(&windowClass);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    HWND host = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"Progman", L"Program Manager", WS_POPUP | WS_VISIBLE,
                                work.left, work.top, work.right - work.left, work.bottom - work.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    CreateWindowExW(0, L"SHELLDLL_DefView", L"", WS_CHILD | WS_VISIBLE, 0, 0, work.right - work.left,
                    work.bottom - work.top, host, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowPos(host, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return host;
}

HWND CreateSampleWindow()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = SampleProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kSampleClass;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, kSampleClass, kSampleTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 440, 260,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

HWND VisibleMenu()
{
    for (HWND window = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); window;
         window = FindWindowExW(nullptr, window, L"#32768", nullptr)) {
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
    Pump(150);
}

// Opens the tray menu at `x`, `y` and types the keys into it.
bool OpenMenuAndType(HWND lowpane, int x, int y, const std::vector<UINT>& keys)
{
    // The menu opens at the cursor.
    SetCursorPos(x, y);
    PostMessageW(lowpane, WM_APP, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    if (!WaitFor([&] { return (menu = VisibleMenu()) != nullptr; }, 20000)) {
        return false;
    }
    Pump(200);
    // The menu loop reads the keys from its thread's queue, submenus included.
    for (UINT key : keys) {
        PostKey(menu, key);
    }
    return true;
}

// Whether Lowpane offers the window: to Lowpane this demo's windows are
// another program's, and Lowpane's own are never offered.
bool OfferedByLowpane(HWND window, DWORD lowpaneProcess)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == lowpaneProcess) {
        return false;
    }
    if (processId != GetCurrentProcessId()) {
        CandidateWindow candidate;
        return ReadCandidate(window, System().Settings.NO_TITLE != 0, &candidate);
    }
    wchar_t className[kWindowTextCapacity] = {};
    GetClassNameW(window, className, kWindowTextCapacity);
    // The same test as for any other window, with the own-process rule left out.
    return IsWindowVisible(window) && !IsShellWindowClass(className);
}

struct OfferSearch {
    HWND window;
    DWORD lowpaneProcess;
    int offered;
    int index;
};

BOOL CALLBACK CountOffered(HWND window, LPARAM context)
{
    OfferSearch* search = reinterpret_cast<OfferSearch*>(context);
    if (search->offered >= kMaxCandidates) {
        return FALSE;
    }
    if (!OfferedByLowpane(window, search->lowpaneProcess)) {
        return TRUE;
    }
    if (window == search->window) {
        search->index = search->offered;
    }
    search->offered += 1;
    return TRUE;
}

int CandidateIndexOf(HWND window, DWORD lowpaneProcess)
{
    // Windows that come with Lowpane's start (its tray) settle first.
    int index = -1;
    for (int round = 0; round < 10; ++round) {
        Pump(250);
        OfferSearch search = {window, lowpaneProcess, 0, -1};
        EnumWindows(CountOffered, reinterpret_cast<LPARAM>(&search));
        if (search.index >= 0 && search.index == index) {
            break;
        }
        index = search.index;
    }
    return index;
}

HWND g_desktop = nullptr;

bool IsPinned(HWND window)
{
    return GetAncestor(window, GA_PARENT) == g_desktop;
}

// The outcome for the script, which cannot see this program's exit code
// through the Wine desktop that runs it.
int Report(const char* outcome)
{
    if (FILE* file = _wfopen((OwnFolder() + L"demo-result.txt").c_str(), L"w")) {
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

}  // namespace

int wmain()
{
    const std::wstring folder = OwnFolder();
    DeleteFileW((folder + L"menu-open.flag").c_str());
    DeleteFileW((folder + L"shot-done.flag").c_str());
    DeleteFileW((folder + L"demo-result.txt").c_str());

    g_desktop = CreateDesktopStandIn();
    HWND sample = CreateSampleWindow();
    if (!sample) {
        return Fail("no sample window");
    }
    Pump(300);

    std::wstring exe = folder + L"lowpane.exe";
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &info)) {
        return Fail("lowpane.exe did not start");
    }
    CloseHandle(info.hThread);

    HWND lowpane = nullptr;
    if (!WaitFor([&] { return (lowpane = FindWindowW(L"LOWPANE_MAIN", nullptr)) != nullptr; }, 30000)) {
        return Fail("no Lowpane main window");
    }

    // Pin the sample through "ウィンドウ登録(&W)".
    const int index = CandidateIndexOf(sample, info.dwProcessId);
    if (index < 0) {
        return Fail("the sample window is not offered");
    }
    std::vector<UINT> keys = {VK_DOWN, VK_RIGHT};
    keys.insert(keys.end(), static_cast<size_t>(index), VK_DOWN);
    keys.push_back(VK_RETURN);
    if (!OpenMenuAndType(lowpane, 520, 120, keys) || !WaitFor([&] { return IsPinned(sample); }, 20000)) {
        return Fail("pinning through the menu did not work");
    }
    // Its contents again, now drawn inside the desktop.
    RedrawWindow(sample, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    Pump(500);

    // The menu again, open on "登録解除(&T)" with the sample's label.
    if (!OpenMenuAndType(lowpane, 520, 120, {VK_DOWN, VK_DOWN, VK_RIGHT})) {
        return Fail("the menu did not open again");
    }
    Pump(800);
    if (FILE* flag = _wfopen((folder + L"menu-open.flag").c_str(), L"w")) {
        fclose(flag);
    }
    WaitFor([&] { return GetFileAttributesW((folder + L"shot-done.flag").c_str()) != INVALID_FILE_ATTRIBUTES; },
            60000);

    for (int i = 0; i < 4 && VisibleMenu(); ++i) {
        PostKey(VisibleMenu(), VK_ESCAPE);
    }
    WaitFor([] { return VisibleMenu() == nullptr; }, 5000);
    PostMessageW(lowpane, WM_COMMAND, kCmdExit, 0);
    const bool ended = WaitFor([&] { return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; }, 30000);
    CloseHandle(info.hProcess);
    if (!ended) {
        return Fail("Lowpane did not end");
    }
    if (IsPinned(sample)) {
        return Fail("the sample window was not given back");
    }
    DestroyWindow(sample);
    return Report("ok");
}
