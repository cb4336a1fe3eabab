// What lifting a pinned window to the front and sinking it back costs, and
// whether it is exact: 100 cycles on a window of another thread under a
// stand-in desktop host. Prints the median and the worst time of each
// step, their ratio to the targets (200 ms to lift, 300 ms to sink), and
// the drift of the window's rectangle, styles and placement over all cycles.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "app/app_reset.h"
#include "bench/bench_support.h"
#include "pinning/desktop_attach.h"
#include "pinning/lift.h"
#include "pinning/registered_windows.h"

namespace {

constexpr int kCycles = 100;
constexpr double kLiftTarget = 200.0;
constexpr double kSinkTarget = 300.0;
// How long one step may take before the bench counts it as failed.
constexpr double kStepGiveUp = 5000.0;

HWND g_window;
HANDLE g_made;

// Another thread owns the window, as another program would.
DWORD WINAPI OwnWindow(LPVOID)
{
    g_window = CreateWindowExW(0, L"LowpaneBenchWindow", L"bench note", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 150,
                               320, 220, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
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

// The time until `done` holds, the step's own call included; negative when it never does.
template <typename Step, typename Done>
double Time(Step step, Done done)
{
    const double start = NowMilliseconds();
    step();
    while (!done()) {
        if (NowMilliseconds() - start > kStepGiveUp) {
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
    printf("%d lift-and-sink cycles on a window of another thread\n", kCycles);
    if (lifts.empty()) {
        printf("no cycle ended\n");
        return 1;
    }
    Report("lift", lifts, kLiftTarget);
    Report("sink", sinks, kSinkTarget);
    printf("drift %ld px (must be 0)  style changes %d  placement changes %d  cycles that did not end %d\n", worstDrift,
           styleChanges, placementChanges, failed);
    UnregisterAll();
    return worstDrift == 0 && styleChanges == 0 && placementChanges == 0 && failed == 0 ? 0 : 1;
}
