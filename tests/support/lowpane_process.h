// The real lowpane.exe, installed into a scratch folder and driven from
// outside the way the shell and the user drive it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The logon name the program will see (it names the settings file).
std::wstring CurrentUserName();

// Copies lowpane.exe and Readme.txt from the build into `folder`; returns
// the executable's path.
std::wstring InstallLowpane(const std::wstring& folder);

class LowpaneProcess {
public:
    // Starts `exePath` with `arguments` (already quoted as needed).
    LowpaneProcess(const std::wstring& exePath, const std::wstring& arguments = L"");
    ~LowpaneProcess();
    LowpaneProcess(const LowpaneProcess&) = delete;
    LowpaneProcess& operator=(const LowpaneProcess&) = delete;

    bool started() const { return process_ != nullptr; }
    DWORD processId() const { return processId_; }
    HANDLE handle() const { return process_; }

    // The hidden "LOWPANE_MAIN" window of this process, once it exists.
    HWND WaitForMainWindow(DWORD timeoutMilliseconds = 20000);
    // A message box or dialog ("#32770") of this process.
    HWND WaitForDialog(DWORD timeoutMilliseconds = 20000);
    // True when the process ended in time; the exit code as the program returned it.
    bool WaitForExit(DWORD timeoutMilliseconds, int* exitCode);

    // Asks it to end as the menu's exit command does, then waits.
    bool Close(DWORD timeoutMilliseconds = 20000);

private:
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
};

// The text of a message box (its static control 0xFFFF).
std::wstring MessageBoxText(HWND box);
// The icon control of a message box, or null when it shows none.
HWND MessageBoxIcon(HWND box);
// Buttons of a dialog or message box, by their texts.
std::vector<std::wstring> ButtonTexts(HWND dialog);
// Presses a button the way a click does, without waiting for the owner.
void PressDialogButton(HWND dialog, int id);
