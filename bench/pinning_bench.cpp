// Times the pinning core: registering, pruning and releasing 600 windows of
// this process under a stand-in desktop host, and collecting the candidates
// among 300 visible windows (the bench's own, so each costs every read
// and none is kept). Then the same table work on closed windows' handles,
// where the window calls cost nothing.
//
// The pinned windows start hidden: under Wine without a window manager
// every re-parenting of a visible top-level window waits two seconds, which
// would measure Wine rather than this program.
#include <windows.h>

#include <stdio.h>

#include "app/app_reset.h"
#include "app/app_state.h"
#include "bench/bench_support.h"
#include "pinning/candidates.h"
#include "pinning/desktop_attach.h"
#include "pinning/registered_windows.h"
#include "system/settings.h"

namespace {

constexpr int kPinnedWindows = 600;
constexpr int kCandidateWindows = 300;
constexpr int kCollections = 20;


HWND CreatePlainWindow(const wchar_t* className, const wchar_t* title, DWORD style, HWND parent = nullptr)
{
    return CreateWindowExW(0, className, title, style, 10, 10, 200, 150, parent, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

void Report(const char* what, int operations, double totalMilliseconds)
{
    ReportTiming(what, 44, operations, 6, totalMilliseconds);
}

int g_visited;

void CountVisit(int, HWND, void*)
{
    ++g_visited;
}

}  // namespace

int wmain()
{
    // Each room reaches its part of the record through what this hands over.
    ResetAppState();
    HWND host = MakeBenchDesktopHost(800, 600);

    static HWND pinned[kPinnedWindows];
    for (int i = 0; i < kPinnedWindows; ++i) {
        // Only visible top-level windows are taken into the table.
        pinned[i] = CreatePlainWindow(L"LowpaneBenchWindow", L"pinned", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    }

    const int hostLookups = 50;
    double start = NowMilliseconds();
    for (int i = 0; i < hostLookups; ++i) {
        FindDesktopHost();
    }
    Report("FindDesktopHost (602 top-level windows)", hostLookups, NowMilliseconds() - start);

    // Highest handle first, so every registration moves the whole table.
    double firstHalf = 0;
    double secondHalf = 0;
    for (int i = kPinnedWindows - 1; i >= 0; --i) {
        start = NowMilliseconds();
        RegisterWindow(pinned[i]);
        const double spent = NowMilliseconds() - start;
        (i >= kPinnedWindows / 2 ? firstHalf : secondHalf) += spent;
    }
    Report("RegisterWindow, registrations 1-300", kPinnedWindows / 2, firstHalf);
    Report("RegisterWindow, registrations 301-600", kPinnedWindows / 2, secondHalf);
    Report("RegisterWindow, all", kPinnedWindows, firstHalf + secondHalf);
    printf("table: count %d, capacity %d, in order %s\n", PinnedWindowCount(), RegisteredWindowCapacity(),
           [] {
               for (int i = 1; i < PinnedWindowCount(); ++i) {
                   if (PinnedWindowAt(i - 1) > PinnedWindowAt(i)) {
                       return "no";
                   }
               }
               return "yes";
           }());

    start = NowMilliseconds();
    RestoreAll();
    Report("RestoreAll over 600 windows", 1, NowMilliseconds() - start);

    // Every third window goes away, then the tray menu's pass drops it.
    int destroyed = 0;
    for (int i = 0; i < kPinnedWindows; i += 3) {
        DestroyWindow(pinned[i]);
        ++destroyed;
    }
    g_visited = 0;
    start = NowMilliseconds();
    PruneClosedWindows(CountVisit, nullptr);
    Report("PruneClosedWindows over 600 entries", 1, NowMilliseconds() - start);
    printf("pruned: %d dropped, %d visited, count %d\n", destroyed, g_visited, PinnedWindowCount());

    const int released = PinnedWindowCount();
    start = NowMilliseconds();
    UnregisterAll();
    Report("UnregisterAll, per released window", released, NowMilliseconds() - start);
    printf("after release: count %d, capacity %d\n", PinnedWindowCount(), RegisteredWindowCapacity());

    for (int i = 0; i < kPinnedWindows; ++i) {
        DestroyWindow(pinned[i]);
    }

    // The same work on the handles of closed windows: every window call
    // fails at once, so what remains is the table's own cost.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kPinnedWindows; ++i) {
            pinned[i] = CreatePlainWindow(L"LowpaneBenchWindow", L"pinned", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        }
        for (int i = kPinnedWindows - 1; i >= 0; --i) {
            RegisterWindow(pinned[i]);
        }
        for (int i = 0; i < kPinnedWindows; ++i) {
            DestroyWindow(pinned[i]);
        }
        g_visited = 0;
        start = NowMilliseconds();
        if (round == 0) {
            UnregisterAll();
            Report("UnregisterAll, closed handles, per window", kPinnedWindows, NowMilliseconds() - start);
        } else {
            PruneClosedWindows(CountVisit, nullptr);
            Report("PruneClosedWindows, 600 closed entries", 1, NowMilliseconds() - start);
            printf("pruned: %d visited, count %d\n", g_visited, PinnedWindowCount());
        }
    }
    DestroyWindow(host);

    static HWND candidates[kCandidateWindows];
    for (int i = 0; i < kCandidateWindows; ++i) {
        wchar_t title[32];
        _snwprintf_s(title, 32, _TRUNCATE, L"candidate %d", i);
        candidates[i] = CreatePlainWindow(L"LowpaneBenchWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    }
    int collected = 0;
    start = NowMilliseconds();
    for (int i = 0; i < kCollections; ++i) {
        collected = CollectCandidates(System().Settings.NO_TITLE != 0);
    }
    Report("CollectCandidates among 300 visible windows", kCollections, NowMilliseconds() - start);
    printf("collected: %d (windows of this process are never candidates)\n", collected);
    static CandidateWindow read[kCandidateWindows];
    for (int i = 0; i < kCandidateWindows; ++i) {
        GetWindowTextW(candidates[i], read[i].title, kWindowTextCapacity);
        GetClassNameW(candidates[i], read[i].className, kWindowTextCapacity);
    }
    wchar_t label[kWindowLabelCapacity];
    start = NowMilliseconds();
    for (int i = 0; i < kCandidateWindows; ++i) {
        FormatWindowLabel(read[i].title, read[i].className, label, kWindowLabelCapacity);
    }
    Report("FormatWindowLabel", kCandidateWindows, NowMilliseconds() - start);

    for (int i = 0; i < kCandidateWindows; ++i) {
        DestroyWindow(candidates[i]);
    }
    FreeRegisteredWindowTable();
    return 0;
}
