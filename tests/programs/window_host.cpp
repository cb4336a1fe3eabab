// Plays "another program" for the tests: creates, changes and destroys
// top-level windows on request. One command per line on standard input,
// one answer line on standard output. Strings travel as UTF-16 hex so any
// title (Japanese, quotes, "%s", tabs) arrives unchanged.
//   create <classHex> <titleHex> <exStyleHex> <styleHex> <x> <y> <w> <h> [<parent>]  -> handle (decimal) or 0
//   desktop <classHex>          -> handle of a stand-in desktop host (a visible
//                                  top-level window with a "SHELLDLL_DefView" child),
//                                  the session's shell window when there is none yet
//   title <handle> <titleHex>   -> 1
//   destroy <handle>            -> 1
//   create-thread <same as create> -> the same, the window owned by a new
//                                  thread of its own
//   show <handle> <showCommand> -> 1 (ShowWindow)
//   behave <handle> <behaviour> <milliseconds> -> 1, where behaviour is
//     hang-when-minimized       the next minimize stops the program answering
//     hang-now                  it stops answering at once
//     close-lowpane-when-minimized  the next minimize sends WM_CLOSE to Lowpane
//     close-lowpane-on-layered  the next change to a layered extended style
//                               sends WM_CLOSE to Lowpane
//     hang-on-layered           the next change of the extended style that
//                               adds WS_EX_LAYERED stops the window's thread
//                               answering, before the change is made
//     hang-on-unlayered         the same for the change that takes it away
//     hang-thread               the window's own thread stops answering at once
//     hang-on-moved             the next change of its place, size, order or
//                               parent stops the window's thread answering,
//                               before the change is made
//     take-back-when-parented   the next time it is put under another window,
//                               it makes itself top-level again at once
//     destroy-on-layered        the next change to a layered extended style
//                               destroys it
//     hang-thread-on-layered    hang-on-layered, for the first of any window
//                               of the same thread
//     hang-thread-on-moved      hang-on-moved, for the first of any window of
//                               the same thread (its first attach: Lowpane's
//                               first call moves it out of the topmost band)
//   A program that stops answering does so for the milliseconds given, or
//   until the event named by WakeEventName() is set.
//   parent-changes <handle>     -> how often the window's parent has changed
//                                  since it was made, as its program saw it
//   taskbar-created             -> 1 once Lowpane's main window has handled the
//                                  "TaskbarCreated" message sent from here, 0
//                                  when it did not in time
//   pid                         -> process id
//   quit                        -> bye, then the process ends
// The process also ends when its standard input closes.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

// Exported by user32, not declared by mingw's headers.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND window);

namespace {

constexpr UINT kRunCommand = WM_APP + 7;
constexpr UINT kHangNow = WM_APP + 8;
HWND g_control = nullptr;

enum Behaviour {
    kNone,
    kHangWhenMinimized,
    kCloseLowpaneWhenMinimized,
    kCloseLowpaneOnLayered,
    kHangOnLayered,
    kHangOnUnlayered,
    kTakeBackWhenParented,
    kDestroyOnLayered,
    kHangOnMoved
};

struct WindowBehaviour {
    HWND window;
    Behaviour behaviour;
    DWORD milliseconds;
    DWORD thread;  // nonzero: acts for the first window of that thread instead
};
std::vector<WindowBehaviour> g_behaviours;

// Each window's parent as its program last saw it, and how often it changed.
struct ParentWatch {
    HWND window;
    HWND parent;
    int changes;
};
std::vector<ParentWatch> g_parents;
// Windows of several threads look their behaviours up here.
CRITICAL_SECTION g_behavioursLock;

std::wstring WakeEventName()
{
    wchar_t name[64];
    _snwprintf(name, 64, L"LowpaneWindowHostWake_%lu", GetCurrentProcessId());
    name[63] = L'\0';
    return name;
}

// Not answering: the thread that owns the windows waits instead of
// handling its messages.
void Hang(DWORD milliseconds)
{
    HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, WakeEventName().c_str());
    WaitForSingleObject(wake, milliseconds);
    CloseHandle(wake);
}

void CloseLowpane()
{
    HWND lowpane = FindWindowW(L"LOWPANE_MAIN", nullptr);
    DWORD_PTR result = 0;
    // Sent, not posted: Lowpane handles it inside whatever call of its own
    // is waiting for this program.
    SendMessageTimeoutW(lowpane, WM_CLOSE, 0, 0, SMTO_NORMAL, 10000, &result);
}

// Each behaviour acts once.
bool TakeBehaviour(HWND window, Behaviour behaviour, DWORD* milliseconds)
{
    EnterCriticalSection(&g_behavioursLock);
    bool found = false;
    for (size_t i = 0; i < g_behaviours.size(); ++i) {
        const bool ofThisWindow =
            g_behaviours[i].thread != 0 ? GetWindowThreadProcessId(window, nullptr) == g_behaviours[i].thread
                                        : g_behaviours[i].window == window;
        if (ofThisWindow && g_behaviours[i].behaviour == behaviour) {
            *milliseconds = g_behaviours[i].milliseconds;
            g_behaviours.erase(g_behaviours.begin() + static_cast<long>(i));
            found = true;
            break;
        }
    }
    LeaveCriticalSection(&g_behavioursLock);
    return found;
}

std::wstring FromHex(const std::string& hex)
{
    std::wstring text;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
        text.push_back(static_cast<wchar_t>(strtoul(hex.substr(i, 4).c_str(), nullptr, 16)));
    }
    return text;
}

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) {
            end = line.size();
        }
        parts.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Looked at on every move and when asked: SetParent ends with a move.
int NoteParentOf(HWND window)
{
    EnterCriticalSection(&g_behavioursLock);
    int changes = -1;
    for (ParentWatch& watch : g_parents) {
        if (watch.window == window) {
            const HWND parent = GetAncestor(window, GA_PARENT);
            if (parent != watch.parent) {
                watch.parent = parent;
                ++watch.changes;
            }
            changes = watch.changes;
        }
    }
    LeaveCriticalSection(&g_behavioursLock);
    return changes;
}

LRESULT CALLBACK ForeignWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD milliseconds = 0;
    if (message == WM_WINDOWPOSCHANGED) {
        NoteParentOf(window);
    }
    if (message == WM_SIZE && wParam == SIZE_MINIMIZED) {
        if (TakeBehaviour(window, kHangWhenMinimized, &milliseconds)) {
            Hang(milliseconds);
        }
        if (TakeBehaviour(window, kCloseLowpaneWhenMinimized, &milliseconds)) {
            CloseLowpane();
        }
    }
    const bool becameLayered = message == WM_STYLECHANGED && static_cast<int>(wParam) == GWL_EXSTYLE &&
                               (reinterpret_cast<const STYLESTRUCT*>(lParam)->styleNew & WS_EX_LAYERED);
    if (becameLayered && TakeBehaviour(window, kCloseLowpaneOnLayered, &milliseconds)) {
        CloseLowpane();
    }
    if (message == WM_STYLECHANGING && static_cast<int>(wParam) == GWL_EXSTYLE) {
        const STYLESTRUCT* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
        const bool adds = (change->styleNew & WS_EX_LAYERED) && !(change->styleOld & WS_EX_LAYERED);
        const bool takes = !(change->styleNew & WS_EX_LAYERED) && (change->styleOld & WS_EX_LAYERED);
        if ((adds && TakeBehaviour(window, kHangOnLayered, &milliseconds)) ||
            (takes && TakeBehaviour(window, kHangOnUnlayered, &milliseconds))) {
            Hang(milliseconds);
        }
    }
    if (message == WM_WINDOWPOSCHANGING && TakeBehaviour(window, kHangOnMoved, &milliseconds)) {
        Hang(milliseconds);
    }
    if (message == kHangNow) {
        Hang(static_cast<DWORD>(wParam));
        return 0;
    }
    // As an editor's window does: the keyboard goes on to its edit control.
    if (message == WM_SETFOCUS) {
        if (HWND edit = FindWindowExW(window, nullptr, L"Edit", nullptr)) {
            SetFocus(edit);
            return 0;
        }
    }
    if (becameLayered && TakeBehaviour(window, kDestroyOnLayered, &milliseconds)) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_WINDOWPOSCHANGED && GetAncestor(window, GA_PARENT) != GetDesktopWindow() &&
        TakeBehaviour(window, kTakeBackWhenParented, &milliseconds)) {
        SetParent(window, nullptr);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void EnsureClass(const std::wstring& className)
{
    WNDCLASSW existing;
    if (GetClassInfoW(GetModuleHandleW(nullptr), className.c_str(), &existing) ||
        GetClassInfoW(nullptr, className.c_str(), &existing)) {
        return;
    }
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ForeignWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className.c_str();
    RegisterClassW(&windowClass);
}

struct ThreadWindow {
    std::wstring className;
    std::wstring title;
    DWORD exStyle;
    DWORD style;
    int x, y, width, height;
    HWND window;
    HANDLE made;
};

// A thread that owns one window and handles its messages until the end.
DWORD WINAPI RunWindowThread(LPVOID context)
{
    ThreadWindow* request = static_cast<ThreadWindow*>(context);
    request->window = CreateWindowExW(request->exStyle, request->className.c_str(), request->title.c_str(),
                                      request->style, request->x, request->y, request->width, request->height,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetEvent(request->made);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

std::string Run(const std::string& line)
{
    std::vector<std::string> parts = Split(line);
    const std::string& verb = parts[0];
    char answer[64];
    if (verb == "create" && parts.size() >= 9) {
        std::wstring className = FromHex(parts[1]);
        std::wstring title = FromHex(parts[2]);
        DWORD exStyle = strtoul(parts[3].c_str(), nullptr, 16);
        DWORD style = strtoul(parts[4].c_str(), nullptr, 16);
        HWND parent = parts.size() >= 10
                          ? reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(parts[9].c_str(), nullptr, 10)))
                          : nullptr;
        EnsureClass(className);
        HWND window = CreateWindowExW(exStyle, className.c_str(), title.c_str(), style, atoi(parts[5].c_str()),
                                      atoi(parts[6].c_str()), atoi(parts[7].c_str()), atoi(parts[8].c_str()),
                                      parent, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window) {
            EnterCriticalSection(&g_behavioursLock);
            g_parents.push_back(ParentWatch{window, GetAncestor(window, GA_PARENT), 0});
            LeaveCriticalSection(&g_behavioursLock);
        }
        snprintf(answer, sizeof answer, "%llu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
        return answer;
    }
    if (verb == "parent-changes" && parts.size() >= 2) {
        HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(parts[1].c_str(), nullptr, 10)));
        snprintf(answer, sizeof answer, "%d", NoteParentOf(window));
        return answer;
    }
    if (verb == "taskbar-created") {
        // As the shell tells every program once its taskbar is up.
        HWND lowpane = FindWindowW(L"LOWPANE_MAIN", nullptr);
        DWORD_PTR result = 0;
        const bool handled = lowpane && SendMessageTimeoutW(lowpane, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0,
                                                            SMTO_ABORTIFHUNG, 30000, &result) != 0;
        return handled ? "1" : "0";
    }
    if (verb == "create-thread" && parts.size() >= 9) {
        ThreadWindow request = {FromHex(parts[1]),
                                FromHex(parts[2]),
                                static_cast<DWORD>(strtoul(parts[3].c_str(), nullptr, 16)),
                                static_cast<DWORD>(strtoul(parts[4].c_str(), nullptr, 16)),
                                atoi(parts[5].c_str()),
                                atoi(parts[6].c_str()),
                                atoi(parts[7].c_str()),
                                atoi(parts[8].c_str()),
                                nullptr,
                                CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        EnsureClass(request.className);
        HANDLE thread = CreateThread(nullptr, 0, RunWindowThread, &request, 0, nullptr);
        if (thread) {
            WaitForSingleObject(request.made, 10000);
            CloseHandle(thread);
        }
        CloseHandle(request.made);
        snprintf(answer, sizeof answer, "%llu",
                 static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(request.window)));
        return answer;
    }
    if (verb == "desktop" && parts.size() >= 2) {
        std::wstring className = FromHex(parts[1]);
        EnsureClass(className);
        EnsureClass(L"SHELLDLL_DefView");
        HWND host = CreateWindowExW(0, className.c_str(), L"", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
        if (host) {
            CreateWindowExW(0, L"SHELLDLL_DefView", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1280, 1024, host, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
            if (!GetShellWindow()) {
                SetShellWindow(host);
            }
        }
        snprintf(answer, sizeof answer, "%llu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(host)));
        return answer;
    }
    if (verb == "title" && parts.size() >= 3) {
        HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(parts[1].c_str(), nullptr, 10)));
        SetWindowTextW(window, FromHex(parts[2]).c_str());
        return "1";
    }
    if (verb == "destroy" && parts.size() >= 2) {
        HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(parts[1].c_str(), nullptr, 10)));
        DestroyWindow(window);
        return "1";
    }
    if (verb == "show" && parts.size() >= 3) {
        HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(parts[1].c_str(), nullptr, 10)));
        ShowWindow(window, atoi(parts[2].c_str()));
        return "1";
    }
    if (verb == "behave" && parts.size() >= 4) {
        HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(strtoull(parts[1].c_str(), nullptr, 10)));
        const DWORD milliseconds = strtoul(parts[3].c_str(), nullptr, 10);
        const std::string& what = parts[2];
        if (what == "hang-now") {
            // After this answer has gone back.
            PostMessageW(g_control, kHangNow, milliseconds, 0);
            return "1";
        }
        if (what == "hang-thread") {
            PostMessageW(window, kHangNow, milliseconds, 0);
            return "1";
        }
        std::string kind = what;
        DWORD thread = 0;
        if (what == "hang-thread-on-layered" || what == "hang-thread-on-moved") {
            kind = what == "hang-thread-on-layered" ? "hang-on-layered" : "hang-on-moved";
            thread = GetWindowThreadProcessId(window, nullptr);
        }
        Behaviour behaviour = kind == "hang-when-minimized"            ? kHangWhenMinimized
                              : kind == "close-lowpane-when-minimized" ? kCloseLowpaneWhenMinimized
                              : kind == "close-lowpane-on-layered"     ? kCloseLowpaneOnLayered
                              : kind == "hang-on-layered"              ? kHangOnLayered
                              : kind == "hang-on-unlayered"            ? kHangOnUnlayered
                              : kind == "take-back-when-parented"      ? kTakeBackWhenParented
                              : kind == "destroy-on-layered"           ? kDestroyOnLayered
                              : kind == "hang-on-moved"                ? kHangOnMoved
                                                                       : kNone;
        if (behaviour == kNone) {
            return "?";
        }
        EnterCriticalSection(&g_behavioursLock);
        g_behaviours.push_back(WindowBehaviour{window, behaviour, milliseconds, thread});
        LeaveCriticalSection(&g_behavioursLock);
        return "1";
    }
    if (verb == "pid") {
        snprintf(answer, sizeof answer, "%lu", GetCurrentProcessId());
        return answer;
    }
    if (verb == "quit") {
        PostQuitMessage(0);
        return "bye";
    }
    return "?";
}

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRunCommand) {
        const std::string* line = reinterpret_cast<const std::string*>(wParam);
        std::string* answer = reinterpret_cast<std::string*>(lParam);
        *answer = Run(*line);
        return 0;
    }
    if (message == kHangNow) {
        Hang(static_cast<DWORD>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void WriteLine(const std::string& text)
{
    std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

DWORD WINAPI ReadCommands(LPVOID)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(input, chunk, sizeof chunk, &read, nullptr) && read > 0) {
        pending.append(chunk, read);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.empty()) {
                continue;
            }
            std::string answer;
            // Windows belong to the thread that creates them: run on the GUI thread.
            SendMessageW(g_control, kRunCommand, reinterpret_cast<WPARAM>(&line), reinterpret_cast<LPARAM>(&answer));
            WriteLine(answer);
            if (answer == "bye") {
                return 0;
            }
        }
    }
    // The test went away: so do our windows.
    ExitProcess(0);
}

}  // namespace

int wmain()
{
    InitializeCriticalSection(&g_behavioursLock);
    WNDCLASSW controlClass = {};
    controlClass.lpfnWndProc = ControlWindowProc;
    controlClass.hInstance = GetModuleHandleW(nullptr);
    controlClass.lpszClassName = L"LowpaneTestWindowHostControl";
    RegisterClassW(&controlClass);
    g_control = CreateWindowExW(0, controlClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    HANDLE reader = CreateThread(nullptr, 0, ReadCommands, nullptr, 0, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    WaitForSingleObject(reader, 2000);
    return 0;
}
