// What the benchmarks share: one clock, one way to write a keyword file,
// and the wildcard rule walked as it is defined, the slow answer that the
// matcher is timed (and tested) against. The clock, the wildcard walk and
// the report line also build natively (scripts/bench-native.sh).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#endif

#include <stdio.h>

#include <string>

// Milliseconds since an arbitrary start, at the performance counter's resolution.
inline double NowMilliseconds()
{
#ifdef _WIN32
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
#else
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
#endif
}

#ifdef _WIN32

// `text` as UTF-16LE with its byte-order mark, the encoding keyword files are saved in.
inline bool WriteUtf16File(const std::wstring& path, const std::wstring& text)
{
    std::string bytes("\xFF\xFE");
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

#endif

// The backtracking definition, word for word: `*` any run, `?` any one
// character, everything else itself. 1 when the whole text matches.
inline int ReferenceWildcardWalk(const wchar_t* text, const wchar_t* pattern)
{
    for (;;) {
        if (!*text) {
            while (*pattern == L'*') {
                ++pattern;
            }
            return *pattern ? 0 : 1;
        }
        if (!*pattern) {
            return 0;
        }
        if (*pattern == L'*') {
            if (!pattern[1]) {
                return 1;
            }
            return ReferenceWildcardWalk(text + 1, pattern) || ReferenceWildcardWalk(text, pattern + 1);
        }
        if (*pattern != L'?' && *pattern != *text) {
            return 0;
        }
        ++text;
        ++pattern;
    }
}

// Keyword files that every pass must answer fairly: ordinary expressions
// (no text of two characters that every match holds, so each is searched
// on every label), never-matching ones and costly ones, and the titles of
// windows they are asked about.
inline std::wstring OrdinaryRegexLine(int i)
{
    static const wchar_t* const kWords[] = {L"Excel",   L"Access", L"Outlook", L"Teams",  L"Paint",   L"Skype",
                                            L"Steam",   L"Slack",  L"Zoom",    L"Photos", L"Mail",    L"Calendar",
                                            L"Spotify", L"Discord", L"Visual", L"Studio"};
    const std::wstring a = std::wstring(kWords[i % 16]) + std::to_wstring(i % 10);
    const std::wstring b = std::wstring(kWords[(i * 7 + 3) % 16]) + std::to_wstring(i % 7);
    switch (i % 6) {
    case 0:
        return L"(" + a + L"|" + b + L")";
    case 1:
        return L"^(" + a + L"|" + b + L") - ";
    case 2:
        return L"(" + a + L"|" + b + L")$";
    case 3:
        return L"\\b" + a + L"\\b|\\b" + b + L"\\b";
    case 4:
        return L"(" + a + L"|" + b + L") - [0-9]+";
    default:
        return L"(" + a + L"|" + b + L")[0-9]{2,}";
    }
}

// 1,023 lines of one kind, then (Notepad|Wordpad), which alone hits every
// title of NotepadTitles.
inline std::wstring NotepadOrWordpadLast()
{
    return L"(Notepad|Wordpad)";
}

// The same asked from the start of the title: a few hundred units a title,
// more than a full file's share of a line, yet nothing costly.
inline std::wstring NotepadOrWordpadFromStartLast()
{
    return L"^.*(Notepad|Wordpad)";
}

inline std::wstring NotepadTitle(int i)
{
    const std::wstring n = std::to_wstring(i);
    switch (i % 3) {
    case 0:
        return L"\u7121\u984c " + n + L" - \u30e1\u30e2\u5e33\uff08Notepad\uff09";
    case 1:
        return L"report " + n + L".rtf - Wordpad\uff08WordPadClass\uff09";
    default:
        return L"README " + n + L".txt - Notepad++\uff08Notepad++\uff09";
    }
}

// Titles of everyday windows: a few are hit by the ordinary lines, most by none.
inline std::wstring EverydayTitle(int i)
{
    const std::wstring n = std::to_wstring(i);
    switch (i % 4) {
    case 0:
        return L"\u7121\u984c " + n + L" - \u30e1\u30e2\u5e33\uff08Notepad\uff09";
    case 1:
        return L"Inbox - Outlook" + std::to_wstring(i % 10) + L" " + n + L"\uff08rctrl_renwnd32\uff09";
    case 2:
        return L"Book" + n + L".xlsx - Excel\uff08XLMAIN\uff09";
    default:
        return L"Chat " + n + L" | Microsoft Teams\uff08TeamsWebView\uff09";
    }
}

// One line of a timing table: the total, and the time of one operation.
inline void ReportTiming(const char* what, int whatWidth, int operations, int operationsWidth,
                         double totalMilliseconds)
{
    printf("%-*s %*d ops  total %9.2f ms  per op %8.3f ms\n", whatWidth, what, operationsWidth, operations,
           totalMilliseconds, operations ? totalMilliseconds / operations : 0.0);
}

#ifdef _WIN32
// mingw's headers do not declare it; user32 exports it.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND window);

// Lowpane pins only under a desktop host of the shell's process: the
// bench's stand-in host becomes the session's shell window.
inline void BecomeTheShell(HWND host)
{
    if (!GetShellWindow()) {
        SetShellWindow(host);
    }
}

// A plain window class: the stand-in desktop's and the pinned windows'.
inline void RegisterBenchClass(const wchar_t* name)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);
}

// The stand-in for the shell's desktop host, a WorkerW holding the desktop
// view, made the session's shell window. Registers LowpaneBenchWindow too,
// the class of the windows the benchmarks pin under it.
inline HWND MakeBenchDesktopHost(int width, int height)
{
    RegisterBenchClass(L"WorkerW");
    RegisterBenchClass(L"SHELLDLL_DefView");
    RegisterBenchClass(L"LowpaneBenchWindow");
    HWND host = CreateWindowExW(0, L"WorkerW", L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    CreateWindowExW(0, L"SHELLDLL_DefView", L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, host, nullptr,
                    GetModuleHandleW(nullptr), nullptr);
    BecomeTheShell(host);
    return host;
}
#endif
