#include "system/console_capture.h"

#include <string.h>
#include <wchar.h>

#include "system/handles.h"

namespace {

constexpr int kCommandCapacity = 260;

// A leading bare "cmd.exe" is the one in the system folder: never one that
// the search path would find first beside the program or in the current
// folder. Fills applicationName with the full path in that case.
bool BuildCommandLine(const wchar_t* commandLine, const wchar_t* systemFolder, wchar_t* command,
                      wchar_t* applicationName)
{
    static const wchar_t kShell[] = L"cmd.exe";
    const size_t shellLength = wcslen(kShell);
    applicationName[0] = L'\0';
    if (_wcsnicmp(commandLine, kShell, shellLength) == 0 &&
        (commandLine[shellLength] == L' ' || commandLine[shellLength] == L'\0')) {
        if (_snwprintf_s(applicationName, MAX_PATH, _TRUNCATE, L"%ls\\%ls", systemFolder, kShell) < 0) {
            return false;
        }
        return _snwprintf_s(command, kCommandCapacity, _TRUNCATE, L"\"%ls\"%ls", applicationName,
                            commandLine + shellLength) >= 0;
    }
    return wcsncpy_s(command, kCommandCapacity, commandLine, _TRUNCATE) == 0;
}

struct CaptureProgress {
    char* output;
    DWORD capacity;
    DWORD stored;
    bool sawOutput;
};

// Takes whatever the pipe holds now without ever blocking: we hold a copy of
// the write end, so a read from an empty pipe would never return. Bytes past
// the capacity are read and dropped, so a talkative child never stalls on a
// full pipe.
// Returns whether anything was read.
bool DrainPipe(HANDLE readEnd, CaptureProgress& progress)
{
    static char discard[65536];
    bool readAny = false;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) || available == 0) {
            return readAny;
        }
        progress.sawOutput = true;
        char* target = discard;
        DWORD wanted = available < sizeof discard ? available : static_cast<DWORD>(sizeof discard);
        if (progress.stored < progress.capacity) {
            target = progress.output + progress.stored;
            DWORD room = progress.capacity - progress.stored;
            wanted = available < room ? available : room;
        }
        DWORD read = 0;
        if (!ReadFile(readEnd, target, wanted, &read, nullptr) || read == 0) {
            return readAny;
        }
        readAny = true;
        if (target != discard) {
            progress.stored += read;
        }
    }
}

}  // namespace

bool RunAndCapture(const wchar_t* commandLine, void* output, DWORD capacity)
{
    memset(output, 0, static_cast<size_t>(capacity) + 2);
    // The child runs in the system folder: the shell looks for a command in
    // its current folder before the search path, and ours may be writable
    // by anyone (the program's own folder, a download folder).
    wchar_t systemFolder[MAX_PATH] = {};
    const UINT systemLength = GetSystemDirectoryW(systemFolder, MAX_PATH);
    if (systemLength == 0 || systemLength >= MAX_PATH) {
        return false;
    }
    wchar_t command[kCommandCapacity] = {};
    wchar_t applicationName[MAX_PATH] = {};
    if (!BuildCommandLine(commandLine, systemFolder, command, applicationName)) {
        return false;
    }

    SECURITY_ATTRIBUTES attributes = {};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = nullptr;
    attributes.bInheritHandle = TRUE;

    UniqueHandle readEnd;
    UniqueHandle writeEnd;
    if (!CreatePipe(readEnd.put(), writeEnd.put(), &attributes, 0)) {
        return false;
    }
    // The child gets the write end only. A read end handed down would let
    // any process the command leaves behind keep the pipe open and read it.
    if (!SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
        return false;
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = writeEnd.get();

    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(applicationName[0] ? applicationName : nullptr, command, nullptr, nullptr, TRUE, 0,
                        nullptr, systemFolder, &startup, &process)) {
        return false;
    }
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);

    WaitForInputIdle(processHandle.get(), INFINITE);
    CaptureProgress progress = {static_cast<char*>(output), capacity, 0, false};
    // Drain while waiting: the child blocks once the pipe's buffer is full.
    DWORD pause = 0;
    while (WaitForSingleObject(processHandle.get(), pause) == WAIT_TIMEOUT) {
        pause = DrainPipe(readEnd.get(), progress) ? 0 : 10;
    }
    DrainPipe(readEnd.get(), progress);

    threadHandle.reset();
    processHandle.reset();
    readEnd.reset();
    writeEnd.reset();
    return progress.sawOutput;
}
