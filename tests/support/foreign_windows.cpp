#include "support/foreign_windows.h"

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <string>

#include "support/test_support.h"

namespace {

// Writes four hex digits per UTF-16 unit, so a title with spaces or line breaks stays one field:
// "AB" becomes "00410042".
std::string Hex(const std::wstring& text)
{
    std::string hex;
    char unit[8];
    for (wchar_t c : text) {
        snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c));
        hex += unit;
    }
    // An empty field still needs a placeholder so the fields keep their places.
    return hex.empty() ? std::string("-") : hex;
}

std::string HandleText(HWND window)
{
    char text[32];
    snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return text;
}

// Carries one read between Ask and its reader thread. It lives on Ask's stack, so Ask must not
// leave before the thread has ended.
struct PipeRead {
    HANDLE pipe;
    char* buffer;
    DWORD size;
    DWORD got;
    BOOL ok;
};

DWORD WINAPI ReadPipe(LPVOID context)
{
    PipeRead* read = static_cast<PipeRead*>(context);
    read->ok = ReadFile(read->pipe, read->buffer, read->size, &read->got, nullptr);
    return 0;
}

}  // namespace

std::wstring CopyOfWindowHost(const ScratchFolder& folder, const wchar_t* name)
{
    const std::wstring copy = folder.file(name);
    CopyFileW((BinaryFolder() + L"window_host.exe").c_str(), copy.c_str(), FALSE);
    return copy;
}

ForeignWindowHost::ForeignWindowHost() : ForeignWindowHost(BinaryFolder() + L"window_host.exe") {}

// When a pipe or the process cannot be made, process_ stays null, so running() is false and Ask
// answers with an empty string.
ForeignWindowHost::ForeignWindowHost(const std::wstring& program)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    if (!CreatePipe(&childInput, &toHost_, &inherit, 0) || !CreatePipe(&fromHost_, &childOutput, &inherit, 0)) {
        return;
    }
    // The child inherits every inheritable handle. If it also held this side's write end of its
    // input, closing toHost_ would not end that input.
    SetHandleInformation(toHost_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromHost_, HANDLE_FLAG_INHERIT, 0);

    // The quotes keep a path with spaces together as one argument, and CreateProcessW needs a
    // buffer it may write to.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = childOutput;
    PROCESS_INFORMATION info = {};
    if (CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &info)) {
        process_ = info.hProcess;
        processId_ = info.dwProcessId;
        CloseHandle(info.hThread);
    }
    // The child has its own copies by now. Were childOutput kept open here, a read from fromHost_
    // would not fail when the host ends, and Ask would wait forever.
    CloseHandle(childInput);
    CloseHandle(childOutput);
}

ForeignWindowHost::~ForeignWindowHost()
{
    if (process_) {
        // The host is asked to end by itself first and is terminated only if it is still running
        // after five seconds. After Kill, process_ is null and only the pipes are left to close.
        Ask("quit");
        if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0) {
            TerminateProcess(process_, 1);
        }
        CloseHandle(process_);
    }
    if (toHost_) {
        CloseHandle(toHost_);
    }
    if (fromHost_) {
        CloseHandle(fromHost_);
    }
}

// Returns the host's next line without its line break, or an empty string when the host is not
// running or a pipe fails. Requests and answers are matched by order alone, so each command must
// get exactly one line back.
std::string ForeignWindowHost::Ask(const std::string& line)
{
    if (!process_) {
        return std::string();
    }
    std::string request = line + "\n";
    DWORD written = 0;
    if (!WriteFile(toHost_, request.data(), static_cast<DWORD>(request.size()), &written, nullptr)) {
        return std::string();
    }
    char chunk[256];
    for (;;) {
        // A read can end in the middle of a line or run past it. With "12\n34" in pending_, the
        // answer is "12" and "34" stays for the next call.
        size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string answer = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return answer;
        }
        // Before it answers, the host may send messages to this thread (its
        // window pinned under a stand-in desktop of this thread gets
        // activated or destroyed): take them while the read waits, or both wait.
        PipeRead read = {fromHost_, chunk, sizeof chunk, 0, FALSE};
        // A read of an anonymous pipe blocks, so it runs on a thread whose handle can be waited
        // for together with incoming messages.
        HANDLE reader = CreateThread(nullptr, 0, ReadPipe, &read, 0, nullptr);
        if (!reader) {
            return std::string();
        }
        // WAIT_OBJECT_0 + 1 means that a sent message is waiting. PeekMessageW delivers it during
        // the call, and posted messages stay in the queue. The loop ends when the reader thread
        // does.
        while (MsgWaitForMultipleObjects(1, &reader, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        CloseHandle(reader);
        if (!read.ok || read.got == 0) {
            return std::string();
        }
        pending_.append(chunk, read.got);
    }
}

// The extended style goes before the style, both in hex without a prefix: the default arguments
// give " 0 10cf0000 100 100 300 200". An empty answer parses as 0 and so gives null.
HWND ForeignWindowHost::Create(const std::wstring& title, const std::wstring& className, DWORD style, DWORD exStyle,
                               int x, int y, int width, int height)
{
    char numbers[128];
    snprintf(numbers, sizeof numbers, " %lx %lx %d %d %d %d", exStyle, style, x, y, width, height);
    std::string answer = Ask("create " + Hex(className) + " " + Hex(title) + numbers);
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(answer.c_str(), nullptr, 10)));
}

HWND ForeignWindowHost::CreateOnOwnThread(const std::wstring& title, int x, int y, int width, int height)
{
    char numbers[128];
    snprintf(numbers, sizeof numbers, " 0 %lx %d %d %d %d", static_cast<unsigned long>(kForeignDefaultStyle), x, y,
             width, height);
    std::string answer = Ask("create-thread " + Hex(L"LowpaneForeignWindow") + " " + Hex(title) + numbers);
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(answer.c_str(), nullptr, 10)));
}

// Uses the same command as Create, with the parent's handle as an extra last field; the space that
// ends `numbers` separates it.
HWND ForeignWindowHost::CreateChild(HWND parent, const std::wstring& title, int x, int y, int width, int height,
                                    const std::wstring& className)
{
    char numbers[160];
    snprintf(numbers, sizeof numbers, " 0 %lx %d %d %d %d ", static_cast<unsigned long>(WS_CHILD | WS_VISIBLE), x, y,
             width, height);
    std::string answer =
        Ask("create " + Hex(className) + " " + Hex(title) + numbers + HandleText(parent));
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(answer.c_str(), nullptr, 10)));
}

void ForeignWindowHost::SetTitle(HWND window, const std::wstring& title)
{
    Ask("title " + HandleText(window) + " " + Hex(title));
}

void ForeignWindowHost::Destroy(HWND window)
{
    Ask("destroy " + HandleText(window));
}

// The answer itself is dropped; what counts is waiting for it.
void ForeignWindowHost::Sync()
{
    Ask("pid");
}

void ForeignWindowHost::Show(HWND window, int showCommand)
{
    Ask("show " + HandleText(window) + " " + std::to_string(showCommand));
}

void ForeignWindowHost::Behave(HWND window, const std::string& behaviour, DWORD milliseconds)
{
    Ask("behave " + HandleText(window) + " " + behaviour + " " + std::to_string(milliseconds));
}

// Signals a named event rather than using the pipe, because a host that stopped answering would
// not read a command. The process id in the name keeps several hosts apart.
void ForeignWindowHost::Wake()
{
    wchar_t name[64];
    _snwprintf(name, 64, L"LowpaneWindowHostWake_%lu", processId_);
    // _snwprintf writes no terminator when the text fills the buffer.
    name[63] = L'\0';
    // Opens the event if one of this name exists already; otherwise it makes one that vanishes
    // again with CloseHandle.
    HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, name);
    if (wake) {
        SetEvent(wake);
        CloseHandle(wake);
    }
}

// Gives -1 also when the host is no longer there to answer.
int ForeignWindowHost::ParentChanges(HWND window)
{
    const std::string answer = Ask("parent-changes " + HandleText(window));
    return answer.empty() ? -1 : atoi(answer.c_str());
}

bool ForeignWindowHost::SendTaskbarCreated()
{
    return Ask("taskbar-created") == "1";
}

HWND ForeignWindowHost::CreateDesktop(const std::wstring& hostClass)
{
    std::string answer = Ask("desktop " + Hex(hostClass));
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(answer.c_str(), nullptr, 10)));
}

void ForeignWindowHost::Kill()
{
    if (!process_) {
        return;
    }
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, 10000);
    CloseHandle(process_);
    // From here on running() is false, Ask returns at once and the destructor sends no "quit".
    // processId_ keeps its value.
    process_ = nullptr;
}

// Exported by user32, not declared by mingw's headers.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND window);

static LRESULT CALLBACK FakeDesktopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// Several desktops in one test process can share a class name, and registering it a second time
// would fail, so an existing class is kept.
static void EnsureFakeClass(const wchar_t* name)
{
    WNDCLASSW existing;
    if (GetClassInfoW(GetModuleHandleW(nullptr), name, &existing)) {
        return;
    }
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = FakeDesktopProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);
}

FakeDesktopHost::FakeDesktopHost(const wchar_t* hostClass, bool withDefView, int x, int y)
{
    EnsureFakeClass(hostClass);
    window_ = CreateWindowExW(0, hostClass, L"", WS_POPUP | WS_VISIBLE, x, y, 1280, 1024, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (withDefView) {
        EnsureFakeClass(L"SHELLDLL_DefView");
        CreateWindowExW(0, L"SHELLDLL_DefView", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1280, 1024, window_, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
    }
    // The session's shell window, unless a shell is there already: only
    // the shell's process has the desktop host.
    if (window_ && !GetShellWindow()) {
        SetShellWindow(window_);
    }
}

FakeDesktopHost::~FakeDesktopHost()
{
    if (window_) {
        // This also destroys the "SHELLDLL_DefView" child. DestroyWindow works only on the thread
        // that created the window, so the object must be destroyed there.
        DestroyWindow(window_);
    }
}
