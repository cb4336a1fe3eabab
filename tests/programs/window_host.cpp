// Plays "another program" for the tests: creates, changes and destroys
// top-level windows on request. One command per line on standard input,
// one answer line on standard output. Strings travel as UTF-16 hex so any
// title (Japanese, quotes, "%s", tabs) arrives unchanged.
//   create <classHex> <titleHex> <exStyleHex> <styleHex> <x> <y> <w> <h>  -> handle (decimal) or 0
//   desktop <classHex>          -> handle of a stand-in desktop host (a visible
//                                  top-level window with a "SHELLDLL_DefView" child)
//   title <handle> <titleHex>   -> 1
//   destroy <handle>            -> 1
//   pid                         -> process id
//   quit                        -> bye, then the process ends
// The process also ends when its standard input closes.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kRunCommand = WM_APP + 7;
HWND g_control = nullptr;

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

LRESULT CALLBACK ForeignWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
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
        EnsureClass(className);
        HWND window = CreateWindowExW(exStyle, className.c_str(), title.c_str(), style, atoi(parts[5].c_str()),
                                      atoi(parts[6].c_str()), atoi(parts[7].c_str()), atoi(parts[8].c_str()),
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        snprintf(answer, sizeof answer, "%llu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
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
