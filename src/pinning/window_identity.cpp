/*
 * A window is identified by its process, thread, process start and class, because its handle value
 * alone may be reused. NoteOwnerOf reads all four afresh, CompleteOwnerOf fills the blanks of an
 * existing entry from such a reading, and StillBelongsTo compares only process and thread. Times
 * are single 64-bit FILETIME values, so they can be compared and subtracted.
 */
#include "pinning/window_identity.h"

namespace {

ULONGLONG ValueOf(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

ULONGLONG ProcessStartTime(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) {
        return 0;
    }
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    const bool read = GetProcessTimes(process, &created, &exited, &kernel, &user) != FALSE;
    CloseHandle(process);
    return read ? ValueOf(created) : 0;
}

void NoteOwnerOf(HWND window, RegisteredWindow* entry)
{
    entry->processId = 0;
    entry->threadId = GetWindowThreadProcessId(window, &entry->processId);
    entry->processStart = ProcessStartTime(entry->processId);
    // Emptied first, so a failed read leaves an empty class and not an old one.
    entry->className[0] = L'\0';
    GetClassNameW(window, entry->className, kWindowTextCapacity);
}

void CompleteOwnerOf(RegisteredWindow* entry)
{
    RegisteredWindow now = {};
    NoteOwnerOf(entry->handle, &now);
    // When the window is gone or its handle has passed to another process, the entry is left as it
    // was.
    if (now.processId != entry->processId) {
        return;
    }
    if (entry->threadId == 0) {
        entry->threadId = now.threadId;
    }
    if (entry->processStart == 0) {
        entry->processStart = now.processStart;
    }
    if (entry->className[0] == L'\0') {
        wcsncpy_s(entry->className, now.className, _TRUNCATE);
    }
}

bool StillBelongsTo(const RegisteredWindow& entry)
{
    DWORD processId = 0;
    const DWORD threadId = GetWindowThreadProcessId(entry.handle, &processId);
    return threadId != 0 && threadId == entry.threadId && processId == entry.processId;
}

ULONGLONG FileTimeNow()
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    return ValueOf(now);
}

// A FILETIME counts units of 100 ns, 10000 to the millisecond: 2000 ms of running takes 20000000
// off the present time. The result follows the system clock, so it shifts when the clock is set.
ULONGLONG LastStartOfWindows()
{
    // The tick count runs from the start of Windows, in milliseconds.
    return FileTimeNow() - GetTickCount64() * 10000ull;
}
