// Times pinning by itself: the scan over 300 windows of another program
// (window_host.exe beside this program) with a full plain keyword file,
// when nothing changed and when some windows were renamed, and how long a
// new or renamed window that the keywords hit waits until it is pinned,
// against the target of one second. Under Wine only the creation of a
// window raises an event; a rename is seen by the periodic scan.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "app/app_reset.h"
#include "app/app_state.h"
#include "system/settings.h"
#include "bench/bench_support.h"
#include "keywords/auto_apply.h"
#include "keywords/keyword_files.h"
#include "pinning/registered_windows.h"

namespace {

// The bench titles run from 0 to kWindows - 1. The first kRenamed windows are renamed for the scan
// timing, the next kLatencyRounds for the latency rounds, so kWindows must stay at least their
// sum, 35 here.
constexpr int kWindows = 300;
constexpr int kIdleScans = 20;
constexpr int kRenamed = 30;
constexpr int kLatencyRounds = 5;
constexpr double kTargetMilliseconds = 1000.0;

// Fixes the column widths, 52 for the text and 5 for the count, so that the rows of this program
// line up.
void Report(const char* what, int operations, double totalMilliseconds)
{
    ReportTiming(what, 52, operations, 5, totalMilliseconds);
}

// The other program: window_host.exe, one command a line.
struct Host {
    // Kept open from StartHost to the end of wmain, which waits on it so that the host has up to 5
    // s to exit.
    HANDLE process = nullptr;
    HANDLE toHost = nullptr;
    HANDLE fromHost = nullptr;
    // Bytes read from the host beyond the last answer handed out. A read may stop inside a line or
    // carry more than one, so Ask looks here before it reads again.
    std::string pending;
};

Host g_host;

// Starts the host with its standard input and output on two pipes and keeps this program's ends in
// g_host. Ask may be called only after this has returned true.
bool StartHost()
{
    // Makes both ends of each pipe inheritable, since the child has to receive its two ends as
    // standard handles.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr;
    HANDLE childOut = nullptr;
    if (!CreatePipe(&childIn, &g_host.toHost, &inherit, 0) || !CreatePipe(&g_host.fromHost, &childOut, &inherit, 0)) {
        return false;
    }
    // This program's own ends must not reach the child. If the child held a copy of the writing
    // end of its own input, it would not see the end of that input when this program closes or
    // exits.
    SetHandleInformation(g_host.toHost, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(g_host.fromHost, HANDLE_FLAG_INHERIT, 0);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    wchar_t* slash = wcsrchr(path, L'\\');
    if (!slash) {
        return false;
    }
    // The third argument is the room left after the backslash: for C:\b\x.exe the name starts at
    // index 5, which leaves 260 - 5 = 255 characters.
    wcscpy_s(slash + 1, MAX_PATH - (slash + 1 - path), L"window_host.exe");
    std::wstring commandLine = L"\"" + std::wstring(path) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into its command line, hence the pointer into a mutable string.
    // Handle inheritance has to be TRUE here, or the standard handles set above would mean nothing
    // in the child.
    const BOOL started = CreateProcessW(path, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                        &info);
    // With the child's ends closed here, the child holds the writing end of its output, and
    // ReadFile in Ask fails once the child is gone instead of waiting forever.
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (!started) {
        return false;
    }
    CloseHandle(info.hThread);
    g_host.process = info.hProcess;
    return true;
}

// Sends one command and blocks until one line has come back, without pumping messages meanwhile.
// Callers that don't need the answer still have to take it this way, or the next command would
// receive the answer of this one. An empty string means the pipe ended or the read failed.
std::string Ask(const std::string& line)
{
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(g_host.toHost, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    for (;;) {
        const size_t end = g_host.pending.find('\n');
        if (end != std::string::npos) {
            std::string answer = g_host.pending.substr(0, end);
            // Removes the newline along with the answer. With "12\n34" pending, 12 is returned and
            // 34 stays as the start of the next answer.
            g_host.pending.erase(0, end + 1);
            return answer;
        }
        char chunk[256];
        DWORD read = 0;
        if (!ReadFile(g_host.fromHost, chunk, sizeof chunk, &read, nullptr) || read == 0) {
            return std::string();
        }
        g_host.pending.append(chunk, read);
    }
}

// Four hex digits for each UTF-16 unit, so "Be" becomes 00420065. The result holds no space or
// newline, which lets a title with spaces travel as one field of a one-line command.
std::string Hex(const std::wstring& text)
{
    std::string hex;
    char unit[8];
    for (wchar_t c : text) {
        snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c));
        hex += unit;
    }
    return hex;
}

// Has the host create a visible window and reads its handle from the answer as a decimal number;
// an empty answer gives a null handle. The index only spreads the positions: 299 lands at x = 2093
// % 900 = 293 and y = 1495 % 700 = 95.
HWND CreateForeignWindow(const std::wstring& title, int index)
{
    char numbers[96];
    snprintf(numbers, sizeof numbers, " 0 %lx %d %d 160 100", static_cast<unsigned long>(WS_OVERLAPPEDWINDOW | WS_VISIBLE),
             (index * 7) % 900, (index * 5) % 700);
    const std::string answer = Ask("create " + Hex(L"LowpaneBenchForeign") + " " + Hex(title) + numbers);
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(answer.c_str(), nullptr, 10)));
}

// Returns once the host has answered, so a caller that started its clock before this call also
// measures the round trip through the pipes.
void RenameForeignWindow(HWND window, const std::wstring& title)
{
    char handle[32];
    snprintf(handle, sizeof handle, "%llu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    Ask(std::string("title ") + handle + " " + Hex(title));
}

// Reads the title and drops it, because only the cost counts. Returning TRUE keeps EnumWindows
// going to the last window.
BOOL CALLBACK ReadTitleProc(HWND window, LPARAM)
{
    wchar_t title[128];
    if (IsWindowVisible(window)) {
        GetWindowTextW(window, title, 128);
    }
    return TRUE;
}

// Hands the timer's id on to the auto-apply code. This path runs only while messages are
// dispatched, which here happens in WaitUntilPinned; the timed scans call OnAutoApplyTimer
// directly.
LRESULT CALLBACK HubProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        OnAutoApplyTimer(window, wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreatePlain(const wchar_t* className, DWORD style, HWND parent)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = className == std::wstring(L"LowpaneBenchHub") ? HubProc : DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, L"", style, 0, 0, 1280, 1024, parent, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

// Pumps this thread's messages (the hook's events, the timers) until the
// window lies on the desktop host; the milliseconds it took, or -1.
double WaitUntilPinned(HWND window, HWND desktopHost, double start)
{
    while (NowMilliseconds() - start < 5000) {
        if (GetAncestor(window, GA_PARENT) == desktopHost) {
            return NowMilliseconds() - start;
        }
        // Sleeps until a message arrives, but at most 5 ms, so the parent is looked at again even
        // when no message announces the change. A measured wait can therefore be some milliseconds
        // too long.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    return -1;
}

bool WriteKeywords(const std::wstring& path)
{
    // 1,024 plain keywords; only the last one hits.
    std::wstring text;
    // Leaves room for the hit as the last entry: with 1,024 entries the misses are numbered 0 to
    // 1022, and a plain scan in file order has to pass them first.
    for (int i = 0; i < kKeywordEntries - 1; ++i) {
        text += L"no window has this title " + std::to_wstring(i) + L"\r\n";
    }
    text += L"Bench hit\r\n";
    return WriteUtf16File(path, text);
}

}  // namespace

int wmain()
{
    ResetAppState();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    wchar_t folder[kPathCapacity];
    // The process id in the name keeps two runs at the same time out of each other's folder.
    _snwprintf_s(folder, kPathCapacity, _TRUNCATE, L"%lslowpane_auto_apply_bench_%lu\\", temp, GetCurrentProcessId());
    CreateDirectoryW(folder, nullptr);
    UseProgramFolder(folder, L"bench");
    wchar_t keywordPath[kPathCapacity] = {};
    if (!KeywordFilePath(KeywordKind::Plain, keywordPath, kPathCapacity) || !WriteKeywords(keywordPath)) {
        fprintf(stderr, "cannot write the keyword file\n");
        return 1;
    }
    if (!StartHost()) {
        fprintf(stderr, "cannot start window_host.exe\n");
        return 1;
    }

    HWND desktopHost = CreatePlain(L"WorkerW", WS_POPUP | WS_VISIBLE, nullptr);
    CreatePlain(L"SHELLDLL_DefView", WS_CHILD | WS_VISIBLE, desktopHost);
    BecomeTheShell(desktopHost);
    HWND hub = CreatePlain(L"LowpaneBenchHub", WS_OVERLAPPED, nullptr);

    static HWND windows[kWindows];
    for (int i = 0; i < kWindows; ++i) {
        windows[i] = CreateForeignWindow(L"bench window " + std::to_wstring(i), i);
    }

    // The floor: what reading every window's visibility and title costs here.
    double start = NowMilliseconds();
    for (int i = 0; i < kIdleScans; ++i) {
        // The same enumeration with the least work per window, run before automatic pinning is
        // switched on, so that the scan's own share can be told from the system's.
        EnumWindows(ReadTitleProc, 0);
    }
    const double floor = (NowMilliseconds() - start) / kIdleScans;
    Report("floor: EnumWindows, IsWindowVisible, GetWindowTextW", kIdleScans, floor * kIdleScans);

    SetSetting(&AppSettings::AUTO_APPLY, 1);
    start = NowMilliseconds();
    SyncAutoApply(hub);
    Report("switching on: 300 windows noted, none tested", 1, NowMilliseconds() - start);

    start = NowMilliseconds();
    for (int i = 0; i < kIdleScans; ++i) {
        OnAutoApplyTimer(hub, kAutoApplyScanTimer);
    }
    const double scans = NowMilliseconds() - start;
    Report("scan, 300 windows, none changed", kIdleScans, scans);
    printf("scan against the floor: ratio %.2f\n", scans / kIdleScans / floor);

    // Renamed before the clock starts, so the pipe traffic is not counted. The new titles differ
    // from the old ones but still miss every keyword.
    for (int i = 0; i < kRenamed; ++i) {
        RenameForeignWindow(windows[i], L"bench window renamed " + std::to_wstring(i));
    }
    start = NowMilliseconds();
    OnAutoApplyTimer(hub, kAutoApplyScanTimer);
    const double renamedScan = NowMilliseconds() - start;
    Report("scan, 300 windows, 30 renamed, each tested, none hit", 1, renamedScan);
    start = NowMilliseconds();
    OnAutoApplyTimer(hub, kAutoApplyScanTimer);
    const double idleScan = NowMilliseconds() - start;
    Report("the scan after it, none changed", 1, idleScan);
    // Subtracting the idle scan leaves the cost of the tests alone: 4 ms against 1 ms for 30
    // renamed windows would give 0.1 ms each.
    printf("one window tested against 1,024 keywords: %.3f ms\n", (renamedScan - idleScan) / kRenamed);

    double worst = 0;
    for (int round = 0; round < kLatencyRounds; ++round) {
        // Started before the window exists, so the wait includes its creation in the host.
        start = NowMilliseconds();
        HWND hit = CreateForeignWindow(L"Bench hit " + std::to_wstring(round), round);
        const double waited = WaitUntilPinned(hit, desktopHost, start);
        printf("new window hit by a keyword, pinned after %9.2f ms\n", waited);
        // A timeout sticks: after waits of 12, -1 and 8 ms the result is still -1, and the summary
        // reports the failure instead of a number.
        worst = waited < 0 || worst < 0 ? -1 : (waited > worst ? waited : worst);
    }
    for (int round = 0; round < kLatencyRounds; ++round) {
        // Takes windows 30 to 34, which still carry their first titles, so each rename is a change
        // from a miss to a hit.
        HWND renamed = windows[kRenamed + round];
        start = NowMilliseconds();
        RenameForeignWindow(renamed, L"Bench hit renamed " + std::to_wstring(round));
        const double waited = WaitUntilPinned(renamed, desktopHost, start);
        printf("window renamed to a hit, pinned after %9.2f ms\n", waited);
        worst = waited < 0 || worst < 0 ? -1 : (waited > worst ? waited : worst);
    }
    if (worst < 0) {
        printf("worst wait: a window was not pinned within 5 s\n");
    } else {
        printf("worst wait %.2f ms, target %.0f ms, ratio %.2f\n", worst, kTargetMilliseconds,
               worst / kTargetMilliseconds);
    }

    SetSetting(&AppSettings::AUTO_APPLY, 0);
    SyncAutoApply(hub);
    // Releases the pinned windows while the host still runs and the desktop host still exists;
    // both go away further down.
    UnregisterAll();
    FreeRegisteredWindowTable();
    Ask("quit");
    WaitForSingleObject(g_host.process, 5000);
    CloseHandle(g_host.process);
    DeleteFileW(keywordPath);
    RemoveDirectoryW(System().ProgramDirectory);
    DestroyWindow(hub);
    DestroyWindow(desktopHost);
    return 0;
}
