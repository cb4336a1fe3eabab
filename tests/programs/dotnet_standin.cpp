// Plays the dotnet command for the tests. The tests install it as
// dotnet\dotnet.exe in a scratch folder put first on PATH. Each run appends
// its command line to calls.log, its current folder to folders.log and the
// command line of the process that started it (the shell) to parents.log
// beside itself, then prints the bytes of listing.txt beside itself
// (nothing when there is none) unchanged.
//
// With linger.txt beside it, it first starts a copy of itself that inherits
// every inheritable handle it holds and outlives it ("--linger"). That copy
// records "pid N" in linger.log, waits until the event named in linger.txt
// is set (at most a minute), then writes one byte to its standard output
// and records "write ok" or "write broken": the write can succeed only
// while some process still holds the read end of that pipe.
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <string>
#include <vector>

namespace {

std::wstring OwnPath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring OwnFolder()
{
    std::wstring folder = OwnPath();
    return folder.erase(folder.find_last_of(L'\\') + 1);
}

std::string Utf8(const wchar_t* text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? static_cast<size_t>(size - 1) : 0, '\0');
    if (size > 1) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &bytes[0], size, nullptr, nullptr);
    }
    return bytes;
}

void AppendLine(const std::wstring& path, const std::string& text)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadWhole(const std::wstring& path, bool* found)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    *found = file != INVALID_HANDLE_VALUE;
    if (!*found) {
        return bytes;
    }
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) {
        bytes.append(chunk, read);
    }
    CloseHandle(file);
    return bytes;
}

DWORD ParentProcessId()
{
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

// Read from the parent's process parameters: the shell waits for us, so
// it is still there.
std::wstring ParentCommandLine()
{
    typedef NTSTATUS(NTAPI * QueryProcess)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QueryProcess>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    HANDLE parent = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ParentProcessId());
    if (!query || !parent) {
        return L"<unreadable>";
    }
    std::wstring text = L"<unreadable>";
    PROCESS_BASIC_INFORMATION basic = {};
    PEB peb = {};
    RTL_USER_PROCESS_PARAMETERS parameters = {};
    SIZE_T read = 0;
    if (query(parent, ProcessBasicInformation, &basic, sizeof basic, nullptr) >= 0 &&
        ReadProcessMemory(parent, basic.PebBaseAddress, &peb, sizeof peb, &read) &&
        ReadProcessMemory(parent, peb.ProcessParameters, &parameters, sizeof parameters, &read)) {
        std::wstring line(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
        if (line.empty() ||
            ReadProcessMemory(parent, parameters.CommandLine.Buffer, &line[0], parameters.CommandLine.Length, &read)) {
            text = line;
        }
    }
    CloseHandle(parent);
    return text;
}

void StartLingeringCopy()
{
    std::wstring commandLine = L"\"" + OwnPath() + L"\" --linger";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &info)) {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
}

int Linger(const std::wstring& folder)
{
    const std::wstring log = folder + L"linger.log";
    AppendLine(log, "pid " + std::to_string(GetCurrentProcessId()));
    bool found = false;
    std::string eventName = ReadWhole(folder + L"linger.txt", &found);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    WaitForSingleObject(done, 60000);
    CloseHandle(done);
    DWORD written = 0;
    const BOOL ok = WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "x", 1, &written, nullptr);
    AppendLine(log, ok ? "write ok" : "write broken");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring folder = OwnFolder();
    if (argc > 1 && lstrcmpW(argv[1], L"--linger") == 0) {
        return Linger(folder);
    }
    AppendLine(folder + L"calls.log", Utf8(GetCommandLineW()));
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    AppendLine(folder + L"folders.log", Utf8(current));
    AppendLine(folder + L"parents.log", Utf8(ParentCommandLine().c_str()));
    bool linger = false;
    ReadWhole(folder + L"linger.txt", &linger);
    if (linger) {
        StartLingeringCopy();
    }

    bool found = false;
    const std::string listing = ReadWhole(folder + L"listing.txt", &found);
    DWORD written = 0;
    if (!listing.empty()) {
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), listing.data(), static_cast<DWORD>(listing.size()), &written,
                  nullptr);
    }
    return 0;
}
