// Windows that belong to another process (tests/programs/window_host.cpp).
#pragma once

#include <windows.h>

#include <string>

constexpr DWORD kForeignDefaultStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

class ScratchFolder;
// A copy of window_host.exe named `name` in `folder`: run by a
// ForeignWindowHost, it plays another program.
std::wstring CopyOfWindowHost(const ScratchFolder& folder, const wchar_t* name);

class ForeignWindowHost {
public:
    ForeignWindowHost();
    // The same host run from another program file (a copy of window_host.exe
    // under another name plays another program).
    explicit ForeignWindowHost(const std::wstring& program);
    ~ForeignWindowHost();
    ForeignWindowHost(const ForeignWindowHost&) = delete;
    ForeignWindowHost& operator=(const ForeignWindowHost&) = delete;

    bool running() const { return process_ != nullptr; }
    DWORD processId() const { return processId_; }

    // A top-level window of the host process; null when it could not be made.
    HWND Create(const std::wstring& title, const std::wstring& className = L"LowpaneForeignWindow",
                DWORD style = kForeignDefaultStyle, DWORD exStyle = 0, int x = 100, int y = 100, int width = 300,
                int height = 200);
    // The same, owned by a thread of its own in the host process.
    HWND CreateOnOwnThread(const std::wstring& title, int x = 100, int y = 100, int width = 300, int height = 200);
    // A visible child window of one of the host's windows, in its client coordinates.
    HWND CreateChild(HWND parent, const std::wstring& title, int x, int y, int width, int height,
                     const std::wstring& className = L"LowpaneForeignChild");
    void SetTitle(HWND window, const std::wstring& title);
    void Destroy(HWND window);
    // Returns once the host has handled what was sent to its windows before.
    void Sync();
    // ShowWindow in the host's process.
    void Show(HWND window, int showCommand);
    // One of the behaviours of tests/programs/window_host.cpp, acting once.
    // A host that stops answering does so for `milliseconds` or until Wake.
    void Behave(HWND window, const std::string& behaviour, DWORD milliseconds = 60000);
    // Ends a wait of a host that stopped answering.
    void Wake();
    // A stand-in for the shell's desktop host, of `hostClass`, in the host
    // process; the session's shell window when there is none yet.
    HWND CreateDesktop(const std::wstring& hostClass = L"Progman");
    // How often the window's parent changed since it was made, as its own
    // program saw it; -1 for a window the host did not make.
    int ParentChanges(HWND window);
    // Sends "TaskbarCreated" from this process to Lowpane's main window, as
    // the shell does; true once it was handled.
    bool SendTaskbarCreated();
    // Ends the host process at once, as a crash of the shell would.
    void Kill();

private:
    std::string Ask(const std::string& line);

    HANDLE process_ = nullptr;
    HANDLE toHost_ = nullptr;
    HANDLE fromHost_ = nullptr;
    DWORD processId_ = 0;
    std::string pending_;
};

// A stand-in for the shell's desktop: a top-level window of `hostClass`
// ("Progman" or "WorkerW"), optionally with a "SHELLDLL_DefView" child.
// It lives in the test's own process; its top-left corner is at (x, y).
// When the session has no shell window yet, it becomes that window, so the
// test's process is the shell's.
class FakeDesktopHost {
public:
    FakeDesktopHost(const wchar_t* hostClass, bool withDefView, int x = 0, int y = 0);
    ~FakeDesktopHost();
    FakeDesktopHost(const FakeDesktopHost&) = delete;
    FakeDesktopHost& operator=(const FakeDesktopHost&) = delete;
    HWND window() const { return window_; }

private:
    HWND window_ = nullptr;
};
