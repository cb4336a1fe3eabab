// Times the record of the pinned windows: one rewrite of the file (written
// beside it, flushed, moved over the old one) for tables of several sizes,
// reading it back at start, and what the record adds to the commands that
// change many windows at once: releasing every window and a keyword pass
// that pins 100 windows (each writes the record once or twice). Then what
// a reader that holds the record (sharing reading and writing, not its
// replacement, as a backup program does) costs the main thread: a rewrite,
// the retry, and a prune of 40 windows that closed.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "app/app_reset.h"
#include "app/app_state.h"
#include "app/start_steps.h"
#include "system/settings.h"
#include "bench/bench_support.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"

namespace {

void Report(const char* what, int size, int operations, double totalMilliseconds)
{
    printf("%-36s %4d windows %5d ops  total %9.2f ms  per op %8.3f ms\n", what, size, operations,
           totalMilliseconds, operations ? totalMilliseconds / operations : 0.0);
}

// Entries for windows of this process, as a pinned table holds them.
void FillTable(int size)
{
    FreeRegisteredWindowTable();
    for (int i = 0; i < size; ++i) {
        HWND window = CreateWindowExW(0, L"STATIC", L"記録される窓のタイトル", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150,
                                      nullptr, nullptr, nullptr, nullptr);
        RegisteredWindow entry = {};
        entry.handle = window;
        entry.savedStyle = WS_OVERLAPPEDWINDOW;
        entry.processId = GetCurrentProcessId();
        entry.placement.length = sizeof(WINDOWPLACEMENT);
        InsertRegisteredWindow(entry);
    }
}

}  // namespace

int wmain()
{
    // The rooms reach their state through pointers set here.
    ResetAppState();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"lowpane-record-bench-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    UseProgramFolder(folder.c_str(), L"bench");
    HandPinningItsSetUp();
    FindPinnedRecordPath();
    // The shell's desktop host first: without one, the take-back waits for
    // it and no rewrite is made, so there would be nothing to measure.
    HWND host = MakeBenchDesktopHost(800, 600);

    for (int size : {1, 10, 100, 600}) {
        FillTable(size);
        const int writes = size >= 600 ? 20 : 100;
        double start = NowMilliseconds();
        for (int i = 0; i < writes; ++i) {
            WritePinnedRecord();
        }
        Report("WritePinnedRecord", size, writes, NowMilliseconds() - start);

        // What a start reads; every window is ours, so none is taken back.
        start = NowMilliseconds();
        for (int i = 0; i < 20; ++i) {
            TakeBackRecordedWindows();
            WritePinnedRecord();
        }
        Report("read + rewrite at start", size, 20, NowMilliseconds() - start);
    }

    // A keyword pass pins its hits together; then they are released all at
    // once. Visible windows under a stand-in desktop host, so each is really
    // attached and given back.
    const std::wstring recordPath = PinnedRecordPath();
    double passTimes[2] = {};
    double releaseTimes[2] = {};
    // The first round warms Wine's window machinery up and is not counted.
    // Each round pins and releases the same windows with and without the
    // record, in turns of order, so that drift of the machine cancels out.
    constexpr int kRounds = 8;
    for (int round = -1; round < kRounds; ++round) {
        HWND hits[100];
        for (HWND& window : hits) {
            window = CreateWindowExW(0, L"LowpaneBenchWindow", L"Notes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                                     150, nullptr, nullptr, nullptr, nullptr);
        }
        for (int turn = 0; turn < 2; ++turn) {
            const int withRecord = (round + turn) % 2 == 0 ? 1 : 0;
            if (withRecord) {
                UsePinnedRecordPath(recordPath.c_str());
            } else {
                UsePinnedRecordPath(L"");
            }
            double begin = NowMilliseconds();
            RegisterWindows(hits, 100);
            const double pass = NowMilliseconds() - begin;
            begin = NowMilliseconds();
            UnregisterAll();
            const double release = NowMilliseconds() - begin;
            if (round >= 0) {
                passTimes[withRecord] += pass;
                releaseTimes[withRecord] += release;
            }
        }
        for (HWND window : hits) {
            DestroyWindow(window);
        }
    }
    DestroyWindow(host);
    UsePinnedRecordPath(recordPath.c_str());
    Report("keyword pass pinning 100, with the record", 100, kRounds, passTimes[1]);
    Report("keyword pass pinning 100, without", 100, kRounds, passTimes[0]);
    printf("keyword pass ratio with/without record: %.2f\n", passTimes[0] > 0 ? passTimes[1] / passTimes[0] : 0.0);
    Report("release all of 100 pinned, with the record", 100, kRounds, releaseTimes[1]);
    Report("release all of 100 pinned, without", 100, kRounds, releaseTimes[0]);
    printf("release all ratio with/without record: %.2f\n",
           releaseTimes[0] > 0 ? releaseTimes[1] / releaseTimes[0] : 0.0);

    // Releasing every window of a table of windows that are not attached;
    // the same without a record shows what the record adds.
    FillTable(100);
    WritePinnedRecord();
    double start = NowMilliseconds();
    UnregisterAll();
    const double withRecord = NowMilliseconds() - start;
    Report("UnregisterAll with the record", 100, 1, withRecord);
    const DWORD left = GetFileAttributesW(PinnedRecordPath());
    printf("record after releasing all: %s\n", left == INVALID_FILE_ATTRIBUTES ? "removed" : "still there");

    const std::wstring path = PinnedRecordPath();
    UsePinnedRecordPath(L"");
    FillTable(100);
    start = NowMilliseconds();
    UnregisterAll();
    const double withoutRecord = NowMilliseconds() - start;
    Report("UnregisterAll without a record", 100, 1, withoutRecord);
    printf("ratio with/without record: %.2f\n", withoutRecord > 0 ? withRecord / withoutRecord : 0.0);
    UsePinnedRecordPath(path.c_str());

    // A reader holds the record. Each rewrite is timed on the main thread
    // with the writer thread idle, so it makes its one try; the writer's
    // waiting-out is not counted (it is on its own thread).
    FillTable(100);
    WritePinnedRecord();
    double free = 0;
    double held = 0;
    constexpr int kHeldWrites = 20;
    for (int turn = 0; turn < 2; ++turn) {
        HANDLE reader = INVALID_HANDLE_VALUE;
        if (turn == 1) {
            reader = CreateFileW(PinnedRecordPath(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        for (int i = 0; i < kHeldWrites; ++i) {
            WaitForPinnedRecordWriter(5000);
            start = NowMilliseconds();
            WritePinnedRecord();
            (turn == 1 ? held : free) += NowMilliseconds() - start;
        }
        WaitForPinnedRecordWriter(5000);
        if (reader != INVALID_HANDLE_VALUE) {
            printf("record unwritable while held: %s\n", PinnedRecordUnwritable() ? "yes" : "no");
            CloseHandle(reader);
        }
    }
    Report("rewrite (one try), record free", 100, kHeldWrites, free);
    Report("rewrite (one try), reader holds", 100, kHeldWrites, held);
    printf("rewrite ratio held/free: %.2f\n", free > 0 ? held / free : 0.0);

    // Forty pinned windows close while the reader holds on: the prune that
    // finds them (the tray menu's) on the main thread.
    FillTable(40);
    WritePinnedRecord();
    WaitForPinnedRecordWriter(5000);
    HANDLE reader = CreateFileW(PinnedRecordPath(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    for (int i = 0; i < RegisteredWindows().count; ++i) {
        DestroyWindow(RegisteredWindows().entries[i].handle);
    }
    g_pinnedRecordRewrites = 0;
    start = NowMilliseconds();
    PruneClosedWindows(nullptr, nullptr);
    Report("prune of 40 closed, reader holds", 40, 1, NowMilliseconds() - start);
    printf("rewrites for the prune: %d\n", g_pinnedRecordRewrites);
    WaitForPinnedRecordWriter(5000);
    CloseHandle(reader);

    DeleteFileW(PinnedRecordPath());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
