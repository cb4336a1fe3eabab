/*
 * Installs a copy of lowpane.exe, runs it as a child process and watches it from outside. The
 * object holds the process handle from its constructor to its destructor, while the window
 * searches and Close go by the process identifier kept beside it. Waiting for a window polls until
 * the time is up and then gives null, so callers check the result. The free functions at the end
 * read or press the controls of a dialog that such a wait has found.
 */
#include "support/lowpane_process.h"

#include "support/test_support.h"

std::wstring CurrentUserName()
{
    wchar_t name[128] = {};
    DWORD size = 128;
    GetUserNameW(name, &size);
    return name;
}

std::wstring InstallLowpane(const std::wstring& folder)
{
    // The folder must end with a backslash, since the file names are appended to it as they are.
    std::wstring target = folder + L"lowpane.exe";
    CopyFileW((BinaryFolder() + L"lowpane.exe").c_str(), target.c_str(), FALSE);
    CopyFileW((BinaryFolder() + L"Readme.txt").c_str(), (folder + L"Readme.txt").c_str(), FALSE);
    return target;
}

LowpaneProcess::LowpaneProcess(const std::wstring& exePath, const std::wstring& arguments)
{
    std::wstring commandLine = L"\"" + exePath + L"\"";
    if (!arguments.empty()) {
        commandLine += L" " + arguments;
    }
    // Keeps the last backslash: C:\a\lowpane.exe gives C:\a\, which becomes the program's working
    // directory.
    std::wstring folder = exePath.substr(0, exePath.find_last_of(L'\\') + 1);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not
    // c_str(). On failure process_ stays null and started() is false.
    if (CreateProcessW(exePath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                       &startup, &info)) {
        process_ = info.hProcess;
        processId_ = info.dwProcessId;
        CloseHandle(info.hThread);
    }
}

LowpaneProcess::~LowpaneProcess()
{
    if (!process_) {
        return;
    }
    // A zero wait only tests whether the process still runs. If so it gets ten seconds to close by
    // itself before it is terminated.
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        Close(10000);
    }
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
}

HWND LowpaneProcess::WaitForMainWindow(DWORD timeoutMilliseconds)
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            std::vector<HWND> windows = TopLevelWindowsOf(processId_, L"LOWPANE_MAIN");
            found = windows.empty() ? nullptr : windows.front();
            return found != nullptr;
        },
        timeoutMilliseconds);
    return found;
}

HWND LowpaneProcess::WaitForDialog(DWORD timeoutMilliseconds)
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : TopLevelWindowsOf(processId_, L"#32770")) {
                if (IsWindowVisible(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMilliseconds);
    return found;
}

bool LowpaneProcess::WaitForExit(DWORD timeoutMilliseconds, int* exitCode)
{
    if (!process_ || WaitForSingleObject(process_, timeoutMilliseconds) != WAIT_OBJECT_0) {
        return false;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    if (exitCode) {
        *exitCode = static_cast<int>(code);
    }
    return true;
}

bool LowpaneProcess::Close(DWORD timeoutMilliseconds)
{
    for (HWND window : TopLevelWindowsOf(processId_, L"LOWPANE_MAIN")) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return WaitForExit(timeoutMilliseconds, nullptr);
}

std::wstring MessageBoxText(HWND box)
{
    wchar_t text[4096] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 4096);
    return text;
}

HWND MessageBoxIcon(HWND box)
{
    for (HWND child : DescendantsOf(box)) {
        // The type of a static control is a number in the low style bits, so they are masked out
        // and compared whole.
        if (ClassNameOf(child) == L"Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            return child;
        }
    }
    return nullptr;
}

std::vector<std::wstring> ButtonTexts(HWND dialog)
{
    std::vector<std::wstring> texts;
    for (HWND child : DescendantsOf(dialog)) {
        if (ClassNameOf(child) == L"Button") {
            texts.push_back(WindowText(child));
        }
    }
    return texts;
}

void PressDialogButton(HWND dialog, int id)
{
    // Posted, because a sent message would hold the test until the handler returns.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
