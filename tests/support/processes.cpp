#include "support/processes.h"

#include <tlhelp32.h>

namespace {

// Identifiers of the processes for which `wanted` holds.
template <typename Wanted>
std::vector<DWORD> ProcessIdsWhere(Wanted wanted)
{
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return ids;
    }
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (wanted(entry)) {
            ids.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return ids;
}

std::vector<DWORD> ProcessIdsNamed(const wchar_t* exeName)
{
    return ProcessIdsWhere([exeName](const PROCESSENTRY32W& entry) { return lstrcmpiW(entry.szExeFile, exeName) == 0; });
}

void EndProcesses(const std::vector<DWORD>& ids)
{
    for (DWORD id : ids) {
        // Null when the process has already gone or may not be opened; it is then skipped.
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (process) {
            TerminateProcess(process, 0);
            // TerminateProcess returns before the process has ended, hence the wait of up to five
            // seconds.
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
}

}  // namespace

std::vector<DWORD> ChildProcessIds()
{
    const DWORD self = GetCurrentProcessId();
    return ProcessIdsWhere([self](const PROCESSENTRY32W& entry) { return entry.th32ParentProcessID == self; });
}

bool ProcessNamedRuns(const wchar_t* exeName)
{
    return !ProcessIdsNamed(exeName).empty();
}

void EndProcessesNamed(const wchar_t* exeName)
{
    EndProcesses(ProcessIdsNamed(exeName));
}

void EndChildProcesses()
{
    EndProcesses(ChildProcessIds());
}

void AssociateTextFiles()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, L".txt", 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    wchar_t type[64] = {};
    DWORD size = sizeof type;
    // A null value name means the key's default value. A type that is already set and not empty is
    // kept.
    if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(type), &size) != ERROR_SUCCESS ||
        !type[0]) {
        const wchar_t textType[] = L"txtfile";
        // The size is in bytes and includes the final null, as REG_SZ needs: 8 characters, 16
        // bytes.
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(textType), sizeof textType);
    }
    RegCloseKey(key);
}

int ThreadsOf(DWORD processId)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    int count = 0;
    THREADENTRY32 thread = {};
    thread.dwSize = sizeof thread;
    for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
        count += thread.th32OwnerProcessID == processId ? 1 : 0;
    }
    CloseHandle(snapshot);
    return count;
}
