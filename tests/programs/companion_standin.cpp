// Plays the virtual-desktop companion for the tests. The tests install it
// as virtual_desktop\virtual_desktop.exe beside the program under test.
//
// It writes what it received to companion_<pid>.log beside itself, one line
// each ("argc N", then "arg <UTF-16 hex>" per argument as the standard
// parser splits its command line), owns a hidden top-level window titled
// "<argument 1> companion" (or argument 4 verbatim, when a test gives one),
// and on WM_CLOSE appends "closed" and ends. It also ends by itself after a
// minute, so a test that dies leaves nothing running for long.
#include <windows.h>
#include <shellapi.h>

#include <stdio.h>

#include <string>

namespace {

constexpr UINT_PTR kGiveUpTimer = 1;
std::wstring g_logPath;

void AppendLine(const std::string& line)
{
    HANDLE file = CreateFileW(g_logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::string Hex(const wchar_t* text)
{
    std::string hex;
    char unit[8];
    for (const wchar_t* c = text; *c; ++c) {
        snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(*c));
        hex += unit;
    }
    return hex;
}

LRESULT CALLBACK CompanionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        AppendLine("closed");
        DestroyWindow(window);
        return 0;
    case WM_TIMER:
        AppendLine("gave up");
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int wmain()
{
    wchar_t ownPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, ownPath, MAX_PATH);
    std::wstring folder(ownPath);
    folder.erase(folder.find_last_of(L'\\') + 1);
    wchar_t logName[64];
    _snwprintf_s(logName, 64, _TRUNCATE, L"companion_%lu.log", GetCurrentProcessId());
    g_logPath = folder + logName;

    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) {
        AppendLine("argc -1");
        return 1;
    }
    AppendLine("argc " + std::to_string(count));
    for (int i = 0; i < count; ++i) {
        AppendLine("arg " + Hex(arguments[i]));
    }

    std::wstring title;
    if (count >= 5) {
        title = arguments[4];
    } else {
        title = std::wstring(count >= 2 ? arguments[1] : L"") + L" companion";
    }
    LocalFree(arguments);

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = CompanionWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LowpaneCompanionStandIn";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPED, 0, 0, 100, 100,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        AppendLine("no window");
        return 1;
    }
    SetTimer(window, kGiveUpTimer, 60000, nullptr);
    AppendLine("window");

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
