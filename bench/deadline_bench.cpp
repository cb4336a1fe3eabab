// What the deadline on calls to other programs' windows costs: pins and
// releases 100 answering windows of another thread, once with every call
// made on the calling thread as it was, once on workers with a deadline,
// and prints both and their ratio.
//
// RegisterWindow takes only visible windows: each is shown before a round.
#include <windows.h>

#include <stdio.h>

#include "app/app_reset.h"
#include "app/app_state.h"
#include "bench/bench_support.h"
#include "pinning/foreign_calls.h"
#include "pinning/registered_windows.h"

namespace {

constexpr int kWindows = 100;
constexpr int kRounds = 3;

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND g_windows[kWindows];
HANDLE g_made;

// Another thread owns the windows, as another program would.
DWORD WINAPI OwnWindows(LPVOID)
{
    for (HWND& window : g_windows) {
        window = CreateWindowExW(0, L"LowpaneBenchWindow", L"bench", WS_POPUP, 10, 10, 200, 150, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }
    SetEvent(g_made);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

struct Figures {
    double pin;
    double release;
};

Figures PinAndReleaseAll()
{
    Figures figures = {};
    for (int round = 0; round < kRounds; ++round) {
        int pinned = 0;
        // Waits for the owning thread: each is visible before the clock starts.
        for (HWND window : g_windows) {
            ShowWindow(window, SW_SHOWNOACTIVATE);
        }
        double start = NowMilliseconds();
        for (HWND window : g_windows) {
            pinned += RegisterWindow(window);
        }
        figures.pin += NowMilliseconds() - start;
        start = NowMilliseconds();
        UnregisterAll();
        figures.release += NowMilliseconds() - start;
        if (pinned != kWindows || PinnedWindowCount() != 0) {
            printf("round %d: %d pinned, %d left after release\n", round, pinned, PinnedWindowCount());
        }
    }
    figures.pin /= kRounds;
    figures.release /= kRounds;
    return figures;
}

}  // namespace

int wmain()
{
    ResetAppState();
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LowpaneBenchWindow";
    RegisterClassW(&windowClass);
    windowClass.lpszClassName = L"WorkerW";
    RegisterClassW(&windowClass);
    windowClass.lpszClassName = L"SHELLDLL_DefView";
    RegisterClassW(&windowClass);
    HWND host = CreateWindowExW(0, L"WorkerW", L"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    CreateWindowExW(0, L"SHELLDLL_DefView", L"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, host, nullptr,
                    GetModuleHandleW(nullptr), nullptr);
    BecomeTheShell(host);

    g_made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE owner = CreateThread(nullptr, 0, OwnWindows, nullptr, 0, nullptr);
    WaitForSingleObject(g_made, 30000);

    g_foreignJobsInline = true;
    const Figures inline_ = PinAndReleaseAll();
    g_foreignJobsInline = false;
    const Figures workers = PinAndReleaseAll();

    printf("%d windows of another thread, mean of %d rounds\n", kWindows, kRounds);
    printf("%-36s pin %9.2f ms  release all %9.2f ms\n", "calls on the calling thread", inline_.pin, inline_.release);
    printf("%-36s pin %9.2f ms  release all %9.2f ms\n", "calls on workers with a deadline", workers.pin,
           workers.release);
    printf("ratio (workers / calling thread)     pin %9.2fx    release all %9.2fx  (target at most 1.5x)\n",
           inline_.pin > 0 ? workers.pin / inline_.pin : 0.0,
           inline_.release > 0 ? workers.release / inline_.release : 0.0);
    PostThreadMessageW(GetThreadId(owner), WM_QUIT, 0, 0);
    WaitForSingleObject(owner, 5000);
    return 0;
}
