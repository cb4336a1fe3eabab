// Our own stand-ins for the companion and for dotnet
// (tests/programs/companion_standin.cpp, tests/programs/dotnet_standin.cpp).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What one companion process recorded about itself.
struct CompanionRecord {
    DWORD processId;
    std::vector<std::wstring> arguments;  // as the standard parser split its command line
    bool closed;                          // it received WM_CLOSE
};

// Copies the companion stand-in into `folder` as
// virtual_desktop\virtual_desktop.exe; returns that path.
std::wstring InstallCompanion(const std::wstring& folder);
// Copies it under another name into `folder`; returns that path.
std::wstring InstallCompanionAs(const std::wstring& folder, const std::wstring& fileName);
// Starts the program at `exePath` as the companion would be started, with
// the given arguments after the path (already quoted); the process id.
DWORD StartCompanionDirectly(const std::wstring& exePath, const std::wstring& arguments);

// Every record in the folder of the companion at `exePath`, oldest first.
std::vector<CompanionRecord> CompanionRecords(const std::wstring& exePath);
// Waits until the folder holds `count` records with a window each.
bool WaitForCompanionCount(const std::wstring& exePath, size_t count, DWORD timeoutMilliseconds = 10000);
// Waits until the record of `processId` says it was closed.
bool WaitForCompanionClosed(const std::wstring& exePath, DWORD processId, DWORD timeoutMilliseconds = 10000);
// Ends every companion stand-in of this lane and waits for them, so that the
// scratch folder can go and the next test sees none.
void EndAllCompanions();

// Copies the dotnet stand-in into folder\dotnet\dotnet.exe with `listing`
// as the text it prints, and puts that folder first on this process's PATH
// (children inherit it); returns the stand-in's folder.
std::wstring InstallDotNet(const std::wstring& folder, const std::string& listing);
// Command lines the dotnet stand-in of that folder was run with.
std::vector<std::string> DotNetCalls(const std::wstring& dotnetFolder);
// The current folder of each of those runs, and the command line of the
// process that started it (UTF-8).
std::vector<std::string> DotNetFolders(const std::wstring& dotnetFolder);
std::vector<std::string> DotNetParents(const std::wstring& dotnetFolder);

// From now on each run of the dotnet stand-in in that folder leaves behind
// a copy of itself that inherits what the stand-in inherited and waits for
// the returned event; SetEvent lets it try a write to the pipe it got as
// output and end (see dotnet_standin.cpp). DisarmLingeringDotNet stops new
// copies; copies already waiting are not touched.
HANDLE ArmLingeringDotNet(const std::wstring& dotnetFolder);
void DisarmLingeringDotNet(const std::wstring& dotnetFolder);
// What the lingering copies wrote: "pid N", "write ok", "write broken".
std::vector<std::string> LingerLog(const std::wstring& dotnetFolder);
// The process id of the first lingering copy, once it has started (0 else).
DWORD LingeringProcessId(const std::wstring& dotnetFolder, DWORD timeoutMilliseconds = 20000);
// Sets the event, waits for the copy's "write ..." line and for the copy to
// end (it is ended if it does not), closes the event; the line, or "none".
std::string FinishLingeringDotNet(HANDLE done, const std::wstring& dotnetFolder, DWORD processId);
