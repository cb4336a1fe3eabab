// What the deadline on calls to other programs' windows costs: pins and
// releases 100 answering windows of another thread, once with every call
// made on the calling thread as it was, once on workers with a deadline,
// and prints both and their ratio. Then 50 and 200 windows whose threads
// stop answering at the first attach (all on one thread, or each on its
// own): how long a pass of pins, release all and the exit hold the main
// thread (what the tray menu waits for), how many workers run and how much
// memory the process grows by.
//
// RegisterWindow takes only visible windows: each is shown before a round.
#include <windows.h>

#include <psapi.h>
#include <stdio.h>
#include <tlhelp32.h>

#include <vector>

#include "app/app_reset.h"
#include "app/app_state.h"
#include "bench/bench_support.h"
#include "pinning/foreign_calls.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"

namespace {

constexpr int kWindows = 100;
constexpr int kRounds = 3;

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

// Windows whose thread stops answering at the first attach (its first
// WM_WINDOWPOSCHANGING once armed) until `g_wake` is set.
HANDLE g_wake;
volatile LONG g_armed = 0;

LRESULT CALLBACK HangingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGING && InterlockedCompareExchange(&g_armed, 0, 0) != 0) {
        WaitForSingleObject(g_wake, INFINITE);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct HangingThread {
    int windows;
    std::vector<HWND>* made;
    HANDLE ready;
};

DWORD WINAPI OwnHangingWindows(LPVOID context)
{
    HangingThread* request = static_cast<HangingThread*>(context);
    for (int i = 0; i < request->windows; ++i) {
        request->made->push_back(CreateWindowExW(0, L"LowpaneBenchHanging", L"hanging", WS_POPUP | WS_VISIBLE,
                                                 10 + i % 20, 10 + i / 20, 100, 80, nullptr, nullptr,
                                                 GetModuleHandleW(nullptr), nullptr));
    }
    SetEvent(request->ready);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

int ThreadsOfThisProcess()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    int count = 0;
    THREADENTRY32 thread = {};
    thread.dwSize = sizeof thread;
    for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
        count += thread.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    }
    CloseHandle(snapshot);
    return count;
}

// Resident memory in MB: Wine's own counters are not meaningful, Linux's are
// (the Windows process is a Linux process, its /proc seen through Z:).
double ResidentMegabytes()
{
    HANDLE file = CreateFileW(L"Z:\\proc\\self\\status", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char text[8192];
        DWORD read = 0;
        ReadFile(file, text, sizeof text - 1, &read, nullptr);
        CloseHandle(file);
        text[read] = '\0';
        if (const char* line = strstr(text, "VmRSS:")) {
            return static_cast<double>(strtoul(line + 6, nullptr, 10)) / 1024.0;
        }
    }
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

struct HungFigures {
    double pass;     // RegisterWindows of all of them: the keyword pass
    double release;  // release all while they are busy
    double exit;     // the exit: release all and the settling, closing
    int workers;     // workers running after the pass
    int threads;     // threads of the process beyond those before the pass
    double memory;   // MB grown by, from before the pass to after the exit
    double resident; // MB resident after the exit
};

HungFigures RunHungCase(int windows, bool threadEach)
{
    std::vector<HWND> made;
    std::vector<HANDLE> owners;
    const int threads = threadEach ? windows : 1;
    for (int t = 0; t < threads; ++t) {
        HangingThread request = {threadEach ? 1 : windows, &made, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        owners.push_back(CreateThread(nullptr, 64 * 1024, OwnHangingWindows, &request, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                      nullptr));
        WaitForSingleObject(request.ready, 30000);
        CloseHandle(request.ready);
    }
    ResetEvent(g_wake);
    InterlockedExchange(&g_armed, 1);
    const int threadsBefore = ThreadsOfThisProcess();
    const double memoryBefore = ResidentMegabytes();
    HungFigures figures = {};

    double start = NowMilliseconds();
    RegisterWindows(made.data(), static_cast<int>(made.size()));
    figures.pass = NowMilliseconds() - start;
    figures.workers = ForeignWorkersRunning();
    figures.threads = ThreadsOfThisProcess() - threadsBefore;

    start = NowMilliseconds();
    UnregisterAll();
    figures.release = NowMilliseconds() - start;

    // The exit as the program makes it: closing, release all, then settling
    // until 2 s after the exit began.
    start = NowMilliseconds();
    MarkProgramClosing();
    UnregisterAll();
    const double spent = NowMilliseconds() - start;
    SettleBusyWindows(spent < 2000 ? static_cast<DWORD>(2000 - spent) : 0);
    figures.exit = NowMilliseconds() - start;
    const int threadsAtEnd = ThreadsOfThisProcess() - threadsBefore;
    if (threadsAtEnd > figures.threads) {
        figures.threads = threadsAtEnd;
    }
    figures.memory = ResidentMegabytes() - memoryBefore;
    figures.resident = ResidentMegabytes();

    // Let them go, and everything back to the start for the next case.
    InterlockedExchange(&g_armed, 0);
    SetEvent(g_wake);
    for (int tries = 0; tries < 500 && ForeignWorkersRunning() > 0; ++tries) {
        Sleep(10);
    }
    for (size_t i = 0; i < owners.size(); ++i) {
        PostThreadMessageW(GetThreadId(owners[i]), WM_QUIT, 0, 0);
    }
    for (HANDLE owner : owners) {
        WaitForSingleObject(owner, 5000);
        CloseHandle(owner);
    }
    ResetAppState();
    return figures;
}

}  // namespace

int wmain()
{
    ResetAppState();
    MakeBenchDesktopHost(800, 600);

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

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = HangingWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LowpaneBenchHanging";
    RegisterClassW(&windowClass);
    g_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Case {
        int windows;
        bool threadEach;
        const char* name;
    };
    const Case cases[] = {{1, false, "1 window"},
                          {50, false, "50 windows, one thread"},
                          {200, false, "200 windows, one thread"},
                          {5, true, "5 windows, a thread each"},
                          {20, true, "20 windows, a thread each"},
                          {50, true, "50 windows, a thread each"},
                          {200, true, "200 windows, a thread each"}};
    printf("\nwindows whose threads stop answering at the first attach (targets: menu within 1000 ms, exit within "
           "3000 ms, at most %d workers, at most 20 MB)\n",
           kMaxForeignWorkers);
    printf("%-28s %9s %9s %9s %8s %8s %8s %9s\n", "case", "pass ms", "release", "exit ms", "workers", "threads",
           "+MB", "resident");
    HungFigures one = {};
    for (const Case& c : cases) {
        const HungFigures figures = RunHungCase(c.windows, c.threadEach);
        if (c.windows == 1) {
            one = figures;
        }
        printf("%-28s %9.1f %9.1f %9.1f %8d %8d %8.1f %9.1f\n", c.name, figures.pass, figures.release,
               figures.exit, figures.workers, figures.threads, figures.memory, figures.resident);
        printf("%-28s pass %6.2fx  release %6.2fx  exit %6.2fx  of one window\n", "  ratio",
               one.pass > 0 ? figures.pass / one.pass : 0.0, one.release > 0 ? figures.release / one.release : 0.0,
               one.exit > 0 ? figures.exit / one.exit : 0.0);
    }
    return 0;
}
