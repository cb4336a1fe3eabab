// Times the record of the pinned windows: one rewrite of the file (written
// beside it, flushed, moved over the old one) for tables of several sizes,
// reading it back at start, and releasing every window of a table, which
// rewrites the record once a window.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "app/app_state.h"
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
    // Each room reaches its part of the record through what this hands over.
    ResetAppState();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"lowpane-record-bench-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    wcsncpy_s(g_app.System.ProgramDirectory, kPathCapacity, folder.c_str(), _TRUNCATE);
    wcsncpy_s(g_app.System.UserName, kUserNameCapacity, L"bench", _TRUNCATE);
    FindPinnedRecordPath();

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

    // Releasing every window rewrites the record once a window; the same
    // without a record shows what the record adds.
    FillTable(100);
    WritePinnedRecord();
    double start = NowMilliseconds();
    UnregisterAll();
    const double withRecord = NowMilliseconds() - start;
    Report("UnregisterAll with the record", 100, 1, withRecord);
    const DWORD left = GetFileAttributesW(g_app.Pinning.PinnedRecordPath);
    printf("record after releasing all: %s\n", left == INVALID_FILE_ATTRIBUTES ? "removed" : "still there");

    const std::wstring path = g_app.Pinning.PinnedRecordPath;
    g_app.Pinning.PinnedRecordPath[0] = L'\0';
    FillTable(100);
    start = NowMilliseconds();
    UnregisterAll();
    const double withoutRecord = NowMilliseconds() - start;
    Report("UnregisterAll without a record", 100, 1, withoutRecord);
    printf("ratio with/without record: %.2f\n", withoutRecord > 0 ? withRecord / withoutRecord : 0.0);
    wcsncpy_s(g_app.Pinning.PinnedRecordPath, kPathCapacity, path.c_str(), _TRUNCATE);

    DeleteFileW(g_app.Pinning.PinnedRecordPath);
    RemoveDirectoryW(folder.c_str());
    return 0;
}
