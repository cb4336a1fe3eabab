#include "system/program_names.h"

#include <wchar.h>


ReadProgramPathProc g_readProgramPath = ReadProgramPathOfProcess;

namespace {

// Far more programs than a desktop runs at once; when it is full the
// oldest half goes.
constexpr int kKeptPrograms = 512;

struct KnownProgram {
    DWORD processId;
    HANDLE process;  // held: a process that has ended is told from one that reuses its id
    DWORD checked;   // GetTickCount() when it was last seen running
    bool readable;
    wchar_t path[kProgramPathCapacity];
};

KnownProgram s_known[kKeptPrograms];
int s_knownCount = 0;

// Asked at most once a second per process: a pass over many windows of
// one program asks the system once.
constexpr DWORD kRecheckAfter = 1000;

bool HasEnded(KnownProgram& known)
{
    const DWORD now = GetTickCount();
    if (known.process && now - known.checked < kRecheckAfter) {
        return false;
    }
    if (!known.process || WaitForSingleObject(known.process, 0) != WAIT_TIMEOUT) {
        return true;
    }
    known.checked = now;
    return false;
}

void Forget(KnownProgram& known)
{
    if (known.process) {
        CloseHandle(known.process);
    }
    known.process = nullptr;
}

const KnownProgram* ProgramOf(DWORD processId)
{
    for (int i = 0; i < s_knownCount; ++i) {
        if (s_known[i].processId != processId) {
            continue;
        }
        if (!HasEnded(s_known[i])) {
            return &s_known[i];
        }
        // Ended: its id may be another process's now.
        Forget(s_known[i]);
        s_known[i] = s_known[--s_knownCount];
        break;
    }
    if (s_knownCount == kKeptPrograms) {
        const int kept = kKeptPrograms / 2;
        for (int i = 0; i < kept; ++i) {
            Forget(s_known[i]);
            s_known[i] = s_known[i + kept];
        }
        s_knownCount = kept;
    }
    KnownProgram& known = s_known[s_knownCount++];
    known.processId = processId;
    known.process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId);
    known.checked = GetTickCount();
    // Enough to read the image name of another user's or an elevated
    // process where that is allowed at all.
    DWORD length = kProgramPathCapacity;
    known.readable = known.process && g_readProgramPath(known.process, known.path, &length);
    if (!known.readable) {
        known.path[0] = L'\0';
    }
    return &known;
}

}  // namespace

bool ReadProgramPathOfProcess(HANDLE process, wchar_t* path, DWORD* length)
{
    return QueryFullProcessImageNameW(process, 0, path, length) != FALSE && *length > 0;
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
    for (int i = 0; i < s_knownCount; ++i) {
        Forget(s_known[i]);
    }
    s_knownCount = 0;
}
