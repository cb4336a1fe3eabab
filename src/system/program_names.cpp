#include "system/program_names.h"

#include <wchar.h>

#include "system/handles.h"

ReadProgramPathProc g_readProgramPath = ReadProgramPathOfProcess;

namespace {

// Far more programs than a desktop runs at once; when it is full the
// oldest half goes.
constexpr int kKeptPrograms = 512;

struct KnownProgram {
    DWORD processId;
    FILETIME started;
    bool readable;
    wchar_t path[kProgramPathCapacity];
};

KnownProgram g_known[kKeptPrograms];
int g_knownCount = 0;

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

bool StartTimeOf(DWORD processId, FILETIME* started)
{
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    FILETIME created, exited, kernel, user;
    if (!process || !GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) {
        return false;
    }
    *started = created;
    return true;
}

const KnownProgram* ProgramOf(DWORD processId)
{
    FILETIME started = {};
    const bool timed = StartTimeOf(processId, &started);
    for (int i = 0; i < g_knownCount; ++i) {
        if (g_known[i].processId == processId && (!timed || SameTime(g_known[i].started, started))) {
            return &g_known[i];
        }
    }
    if (g_knownCount == kKeptPrograms) {
        const int kept = kKeptPrograms / 2;
        for (int i = 0; i < kept; ++i) {
            g_known[i] = g_known[i + kept];
        }
        g_knownCount = kept;
    }
    KnownProgram& known = g_known[g_knownCount++];
    known.processId = processId;
    known.started = started;
    DWORD length = kProgramPathCapacity;
    known.readable = g_readProgramPath(processId, known.path, &length, &known.started);
    if (!known.readable) {
        known.path[0] = L'\0';
    }
    return &known;
}

}  // namespace

bool ReadProgramPathOfProcess(DWORD processId, wchar_t* path, DWORD* length, FILETIME* started)
{
    // Enough to read the image name of another user's or an elevated
    // process where that is allowed at all.
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        return false;
    }
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) {
        *started = created;
    }
    return QueryFullProcessImageNameW(process.get(), 0, path, length) != FALSE && *length > 0;
}

bool ProgramPathOfWindow(HWND window, wchar_t* path, size_t capacity)
{
    if (capacity == 0) {
        return false;
    }
    path[0] = L'\0';
    DWORD processId = 0;
    if (!GetWindowThreadProcessId(window, &processId) || processId == 0) {
        return false;
    }
    // A store app's window is a frame of ApplicationFrameHost.exe around
    // the app's own core window: the app is what the user means.
    wchar_t className[64] = {};
    GetClassNameW(window, className, ARRAYSIZE(className));
    if (wcscmp(className, L"ApplicationFrameWindow") == 0) {
        HWND core = FindWindowExW(window, nullptr, L"Windows.UI.Core.CoreWindow", nullptr);
        DWORD coreProcessId = 0;
        if (core && GetWindowThreadProcessId(core, &coreProcessId) && coreProcessId != 0) {
            processId = coreProcessId;
        }
    }
    const KnownProgram* known = ProgramOf(processId);
    if (!known->readable) {
        return false;
    }
    return wcsncpy_s(path, capacity, known->path, _TRUNCATE) == 0;
}

void ForgetProgramPaths()
{
    g_knownCount = 0;
}
