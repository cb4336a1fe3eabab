#include "support/standins.h"

#include <stdlib.h>

#include <algorithm>
#include <sstream>

#include "support/test_support.h"

namespace {

const wchar_t kCompanionClass[] = L"LowpaneCompanionStandIn";

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring FromHex(const std::string& hex)
{
    std::wstring text;
    // Four hex digits make one UTF-16 unit: 00410042 becomes "AB". An incomplete group at the end
    // is ignored.
    for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
        text.push_back(static_cast<wchar_t>(strtoul(hex.substr(i, 4).c_str(), nullptr, 16)));
    }
    return text;
}

CompanionRecord ReadRecord(const std::wstring& path, DWORD processId, bool* hasWindow)
{
    CompanionRecord record = {processId, {}, false};
    std::istringstream lines(ReadFileBytes(path));
    std::string line;
    *hasWindow = false;
    while (std::getline(lines, line)) {
        // The text after "arg " is hex, so an argument may hold line breaks or any other character
        // without upsetting the line format.
        if (line.compare(0, 4, "arg ") == 0) {
            record.arguments.push_back(FromHex(line.substr(4)));
        } else if (line == "window") {
            *hasWindow = true;
        } else if (line == "closed") {
            record.closed = true;
        }
    }
    return record;
}

// The records of one scan, oldest log first, and how many of them have a "window" line.
struct Found {
    std::vector<CompanionRecord> records;
    size_t withWindow;
};

Found ScanRecords(const std::wstring& exePath)
{
    Found found = {{}, 0};
    const std::wstring folder = FolderOf(exePath);
    std::vector<std::pair<ULONGLONG, std::wstring>> files;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((folder + L"companion_*.log").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        return found;
    }
    do {
        // Joins the two halves of the creation time into one number that sorts by age.
        ULONGLONG created = (static_cast<ULONGLONG>(data.ftCreationTime.dwHighDateTime) << 32) |
                            data.ftCreationTime.dwLowDateTime;
        files.emplace_back(created, data.cFileName);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    // Directory order says nothing about age, so the logs are sorted by creation time. Equal times
    // keep the order in which the search gave them.
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& file : files) {
        // The number stops at the dot: companion_1234.log gives 1234.
        DWORD processId = wcstoul(file.second.c_str() + wcslen(L"companion_"), nullptr, 10);
        bool hasWindow = false;
        found.records.push_back(ReadRecord(folder + file.second, processId, &hasWindow));
        if (hasWindow) {
            ++found.withWindow;
        }
    }
    return found;
}

bool CopyStandIn(const wchar_t* program, const std::wstring& target)
{
    return CopyFileW((BinaryFolder() + program).c_str(), target.c_str(), FALSE) != 0;
}

}  // namespace

std::wstring InstallCompanion(const std::wstring& folder)
{
    // The call fails when the folder exists already, which does not matter here.
    CreateDirectoryW((folder + L"virtual_desktop").c_str(), nullptr);
    return InstallCompanionAs(folder + L"virtual_desktop\\", L"virtual_desktop.exe");
}

std::wstring InstallCompanionAs(const std::wstring& folder, const std::wstring& fileName)
{
    const std::wstring target = folder + fileName;
    CopyStandIn(L"companion_standin.exe", target);
    return target;
}

DWORD StartCompanionDirectly(const std::wstring& exePath, const std::wstring& arguments)
{
    std::wstring commandLine = L"\"" + exePath + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // With no program name given, Windows takes it from the first part of the command line, so the
    // quotes keep a path with spaces whole.
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return 0;
    }
    // Closing the handles does not end the process; the test goes on to know it by its identifier.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return info.dwProcessId;
}

std::vector<CompanionRecord> CompanionRecords(const std::wstring& exePath)
{
    return ScanRecords(exePath).records;
}

bool WaitForCompanionCount(const std::wstring& exePath, size_t count, DWORD timeoutMilliseconds)
{
    // Counts the companions that have logged a window so far, including those closed since. One
    // that has started but not yet logged its window does not count.
    return WaitUntil([&] { return ScanRecords(exePath).withWindow >= count; }, timeoutMilliseconds);
}

bool WaitForCompanionClosed(const std::wstring& exePath, DWORD processId, DWORD timeoutMilliseconds)
{
    return WaitUntil(
        [&] {
            for (const CompanionRecord& record : ScanRecords(exePath).records) {
                if (record.processId == processId && record.closed) {
                    return true;
                }
            }
            return false;
        },
        timeoutMilliseconds);
}

void EndAllCompanions()
{
    std::vector<HANDLE> processes;
    for (HWND window : TopLevelWindowsOf(0, kCompanionClass)) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        // Opened before WM_CLOSE is posted: the handle stays tied to this process even if it ends
        // at once and its identifier is used again.
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
        if (process) {
            processes.push_back(process);
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    // The waiting starts after every window has been asked to close, so the companions shut down
    // side by side.
    for (HANDLE process : processes) {
        if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, 5000);
        }
        CloseHandle(process);
    }
}

std::wstring InstallDotNet(const std::wstring& folder, const std::string& listing)
{
    const std::wstring dotnetFolder = folder + L"dotnet\\";
    CreateDirectoryW(dotnetFolder.c_str(), nullptr);
    CopyStandIn(L"dotnet_standin.exe", dotnetFolder + L"dotnet.exe");
    WriteFileBytes(dotnetFolder + L"listing.txt", listing);
    // 32767 characters is the longest value an environment variable can have.
    wchar_t path[32767] = {};
    GetEnvironmentVariableW(L"PATH", path, 32767);
    const std::wstring newPath = folder + L"dotnet;" + path;
    SetEnvironmentVariableW(L"PATH", newPath.c_str());
    return dotnetFolder;
}

namespace {

std::vector<std::string> LinesOf(const std::wstring& path)
{
    std::vector<std::string> result;
    std::istringstream lines(ReadFileBytes(path));
    std::string line;
    while (std::getline(lines, line)) {
        result.push_back(line);
    }
    return result;
}

}  // namespace

std::vector<std::string> DotNetCalls(const std::wstring& dotnetFolder)
{
    return LinesOf(dotnetFolder + L"calls.log");
}

std::vector<std::string> DotNetFolders(const std::wstring& dotnetFolder)
{
    return LinesOf(dotnetFolder + L"folders.log");
}

std::vector<std::string> DotNetParents(const std::wstring& dotnetFolder)
{
    return LinesOf(dotnetFolder + L"parents.log");
}

HANDLE ArmLingeringDotNet(const std::wstring& dotnetFolder)
{
    // The process identifier and the tick count keep the event names of different test processes
    // and calls apart.
    const std::string name = "LowpaneLingeringDotNet_" + std::to_string(GetCurrentProcessId()) + "_" +
                             std::to_string(GetTickCount());
    // Manual reset, so the event stays set once signalled. It exists before the file that names it
    // is written, so a reader of the file can open it. The caller holds the handle until
    // FinishLingeringDotNet closes it.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    WriteFileBytes(dotnetFolder + L"linger.txt", name);
    return done;
}

void DisarmLingeringDotNet(const std::wstring& dotnetFolder)
{
    // Removes just the file; the event and a run already waiting for it are left to
    // FinishLingeringDotNet.
    DeleteFileW((dotnetFolder + L"linger.txt").c_str());
}

std::vector<std::string> LingerLog(const std::wstring& dotnetFolder)
{
    return LinesOf(dotnetFolder + L"linger.log");
}

DWORD LingeringProcessId(const std::wstring& dotnetFolder, DWORD timeoutMilliseconds)
{
    // Stays 0 when no "pid " line appears in time.
    DWORD processId = 0;
    WaitUntil(
        [&] {
            for (const std::string& line : LingerLog(dotnetFolder)) {
                if (line.compare(0, 4, "pid ") == 0) {
                    processId = strtoul(line.c_str() + 4, nullptr, 10);
                    return true;
                }
            }
            return false;
        },
        timeoutMilliseconds);
    return processId;
}

std::string FinishLingeringDotNet(HANDLE done, const std::wstring& dotnetFolder, DWORD processId)
{
    // Opened before the event is set, since the process may end right after it and its identifier
    // could then mean another one.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
    SetEvent(done);
    // Returned when no "write " line turns up within 20 seconds; otherwise the caller gets the
    // whole line.
    std::string outcome = "none";
    WaitUntil(
        [&] {
            for (const std::string& line : LingerLog(dotnetFolder)) {
                if (line.compare(0, 6, "write ") == 0) {
                    outcome = line;
                    return true;
                }
            }
            return false;
        },
        20000);
    if (process) {
        if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, 5000);
        }
        CloseHandle(process);
    }
    // The caller's handle ends here and must not be used again.
    CloseHandle(done);
    return outcome;
}
