// What lifting a pinned window to the front and sinking it back costs, and
// whether it is exact: 100 cycles on a window of another thread under a
// stand-in desktop host. Prints the median and the worst time of each
// step, their ratio to the targets (200 ms to lift, 300 ms to sink), and
// the drift of the window's rectangle, styles and placement over all cycles,
// and whether the record's line of the window is the same at the end.
// Then the sink as the user sees it: from another window taking the front
// until the window is back under the host, found by the lift's window
// events and the main window's timer, as in the program.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_reset.h"
#include "app/start_steps.h"
#include "bench/bench_support.h"
#include "pinning/desktop_attach.h"
#include "pinning/lift.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"
#include "system/settings.h"

namespace {

constexpr int kCycles = 100;
constexpr int kTurnAwayCycles = 20;
constexpr UINT kWatchMessage = WM_APP + 1;
constexpr double kLiftTarget = 200.0;
constexpr double kSinkTarget = 300.0;
// How long one step may take before the bench counts it as failed.
constexpr double kStepGiveUp = 5000.0;

HWND g_window;
HWND g_elsewhere;
HANDLE g_made;

// Another thread owns the windows, as another program would.
DWORD WINAPI OwnWindow(LPVOID)
{
    g_window = CreateWindowExW(0, L"LowpaneBenchWindow", L"bench note", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 150,
                               320, 220, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    g_elsewhere = CreateWindowExW(0, L"LowpaneBenchWindow", L"bench elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700,
                                  500, 200, 150, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetEvent(g_made);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

struct Snapshot {
    RECT rect;
    LONG style;
    LONG exStyle;
    WINDOWPLACEMENT placement;
};

Snapshot Take(HWND window)
{
    Snapshot snapshot = {};
    GetWindowRect(window, &snapshot.rect);
    snapshot.style = GetWindowLongW(window, GWL_STYLE);
    snapshot.exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    snapshot.placement.length = sizeof snapshot.placement;
    GetWindowPlacement(window, &snapshot.placement);
    return snapshot;
}

LONG RectDrift(const RECT& a, const RECT& b)
{
    return std::max({labs(a.left - b.left), labs(a.top - b.top), labs(a.right - b.right), labs(a.bottom - b.bottom)});
}

bool SamePlacement(const WINDOWPLACEMENT& a, const WINDOWPLACEMENT& b)
{
    return a.showCmd == b.showCmd && EqualRect(&a.rcNormalPosition, &b.rcNormalPosition);
}

// The record's window lines; its first line says when it was written.
std::string RecordWindowLines()
{
    std::string bytes;
    HANDLE file = CreateFileW(PinnedRecordPath(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    const size_t firstEnd = bytes.find('\n');
    return firstEnd == std::string::npos ? std::string() : bytes.substr(firstEnd + 1);
}

// Stands for the main window: the lift's events and its timer ask for a check.
LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWatchMessage || message == WM_TIMER) {
        CheckLiftedWindow();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWatchWindow()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WatchProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LowpaneBenchWatch";
    RegisterClassW(&windowClass);
    HWND watch = CreateWindowExW(0, L"LowpaneBenchWatch", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    WatchLiftFrom(watch, kWatchMessage);
    SetTimer(watch, 1, kReleaseRetryInterval, nullptr);
    return watch;
}

// The time until `done` holds, the step's own call included; negative when it never does.
template <typename Step, typename Done>
double Time(Step step, Done done, double giveUp = kStepGiveUp)
{
    const double start = NowMilliseconds();
    step();
    while (!done()) {
        if (NowMilliseconds() - start > giveUp) {
            return -1.0;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        Sleep(1);
    }
    return NowMilliseconds() - start;
}

void Report(const char* what, std::vector<double> times, double target)
{
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double worst = times.back();
    printf("%-6s median %8.2f ms  worst %8.2f ms  median/target %5.2f  worst/target %5.2f  (target %.0f ms)\n", what,
           median, worst, median / target, worst / target, target);
}

}  // namespace

int wmain()
{
    ResetAppState();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"lowpane-lift-bench-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    UseProgramFolder(folder.c_str(), L"bench");
    HandPinningItsSetUp();
    FindPinnedRecordPath();
    MakeBenchDesktopHost(1280, 1024);

    g_made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CreateThread(nullptr, 0, OwnWindow, nullptr, 0, nullptr);
    WaitForSingleObject(g_made, 30000);
    HWND window = g_window;
    if (!window || !RegisterWindow(window) || !IsUnderDesktopHost(window)) {
        printf("the window could not be pinned\n");
        return 1;
    }
    // The attach's posted minimize and restore are over.
    Time([] {}, [window] { return IsWindowVisible(window) && !IsIconic(window); });
    Sleep(200);
    const Snapshot first = Take(window);
    const std::string record = RecordWindowLines();

    std::vector<double> lifts;
    std::vector<double> sinks;
    LONG worstDrift = 0;
    int styleChanges = 0;
    int placementChanges = 0;
    int failed = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        const double lift = Time([window] { LiftPinnedWindow(window); },
                                 [window] { return LiftedWindow() == window && GetAncestor(window, GA_PARENT) == GetDesktopWindow(); });
        const Snapshot up = Take(window);
        const double sink = Time([] { SinkLiftedWindow(); },
                                 [window] { return LiftedWindow() == nullptr && IsUnderDesktopHost(window); });
        const Snapshot down = Take(window);
        if (lift < 0 || sink < 0) {
            ++failed;
            continue;
        }
        lifts.push_back(lift);
        sinks.push_back(sink);
        worstDrift = std::max({worstDrift, RectDrift(first.rect, up.rect), RectDrift(first.rect, down.rect)});
        if (down.style != first.style || down.exStyle != first.exStyle) {
            ++styleChanges;
        }
        if (!SamePlacement(down.placement, first.placement)) {
            ++placementChanges;
        }
    }
    const bool recordSame = !record.empty() && RecordWindowLines() == record;

    MakeWatchWindow();
    HWND elsewhere = g_elsewhere;
    std::vector<double> turnAways;
    int turnAwayFailed = 0;
    for (int cycle = 0; cycle < kTurnAwayCycles; ++cycle) {
        const double lift = Time([window] { LiftPinnedWindow(window); },
                                 [window] { return LiftedWindow() == window && GetForegroundWindow() == window; });
        // A check has seen it in front (at the latest the timer's next tick);
        // the turn comes at another moment of the timer's period each cycle,
        // for where no window event tells of it (Wine sends none).
        const double pause = kReleaseRetryInterval + 50.0 + (cycle * kReleaseRetryInterval) / kTurnAwayCycles;
        Time([] {}, [] { return false; }, pause);
        const double sink = Time([elsewhere] { SetForegroundWindow(elsewhere); },
                                 [window] { return LiftedWindow() == nullptr && IsUnderDesktopHost(window); });
        if (lift < 0 || sink < 0) {
            ++turnAwayFailed;
            SinkLiftedWindow();
            Time([] {}, [] { return LiftedWindow() == nullptr; });
            continue;
        }
        turnAways.push_back(sink);
    }
    printf("%d lift-and-sink cycles on a window of another thread\n", kCycles);
    if (lifts.empty()) {
        printf("no cycle ended\n");
        return 1;
    }
    Report("lift", lifts, kLiftTarget);
    Report("sink", sinks, kSinkTarget);
    printf("drift %ld px (must be 0)  style changes %d  placement changes %d  cycles that did not end %d\n", worstDrift,
           styleChanges, placementChanges, failed);
    printf("record line of the window: %s\n", recordSame ? "unchanged" : "changed");
    printf("%d lifts sunk by another window taking the front (%d did not end)\n", kTurnAwayCycles, turnAwayFailed);
    if (!turnAways.empty()) {
        Report("away", turnAways, kSinkTarget);
    }
    UnregisterAll();
    RemoveDirectoryW(folder.c_str());
    return worstDrift == 0 && styleChanges == 0 && placementChanges == 0 && failed == 0 && recordSame &&
                   turnAwayFailed == 0
               ? 0
               : 1;
}
