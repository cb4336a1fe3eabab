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
