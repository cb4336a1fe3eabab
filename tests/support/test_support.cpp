#include "support/test_support.h"

#include <stdio.h>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/tray_icon.h"
#include "pinning/pinning_state.h"
#include "system/settings.h"

std::string Utf8(const std::wstring& text)
{
    // The conversion call treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) {
        return std::string();
    }
    // The first call only measures. As the length is passed explicitly, no terminator is counted
    // and the string gets exactly the converted bytes.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                   nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], size, nullptr,
                        nullptr);
    return result;
}

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty()) {
        return std::wstring();
    }
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &result[0], size);
    return result;
}

std::wstring BinaryFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // Adding 1 keeps the backslash: C:\bin\tests.exe becomes C:\bin\.
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Needs a trailing backslash on `folder`, since names are appended directly; the recursive call
// adds it for subfolders.
static void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            std::wstring full = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full + L"\\");
            } else {
                // DeleteFileW refuses read-only files, so the attributes are cleared first.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(search, &found));
        // The search handle must be closed before RemoveDirectoryW, because an open one keeps the
        // directory in use.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

ScratchFolder::ScratchFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    static LONG counter = 0;
    // CreateDirectoryW fails on a name that already exists, so a folder is never shared; the next
    // round tries a new name, as the counter has moved on.
    for (;;) {
        wchar_t name[MAX_PATH];
        _snwprintf_s(name, MAX_PATH, _TRUNCATE, L"%lslowpane-test-%lu-%lu-%ld\\", temp, GetCurrentProcessId(),
                     GetTickCount(), InterlockedIncrement(&counter));
        if (CreateDirectoryW(name, nullptr)) {
            path_ = name;
            return;
        }
    }
}

ScratchFolder::~ScratchFolder()
{
    RemoveTree(path_);
}

void UseProgramFolder(const std::wstring& folder, const std::wstring& userName)
{
    UseProgramFolder(folder.c_str(), userName.c_str());
    // The pinning room gets it as the program hands it over at start.
    PinningSetUp setUp = CurrentPinningSetUp();
    wcsncpy_s(setUp.ProgramDirectory, System().ProgramDirectory, _TRUNCATE);
    wcsncpy_s(setUp.UserName, System().UserName, _TRUNCATE);
    SetUpPinning(setUp);
}

void PumpMessagesFor(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Sleeps until input arrives or 5 ms pass, so the loop neither spins nor overshoots the
        // deadline by much.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < milliseconds);
}

bool MoveCursorTo(POINT point)
{
    if (!SetCursorPos(point.x, point.y)) {
        return false;
    }
    // Longer than the 100 ms for which Wine may answer from its own copy, so the polling below
    // sees the real position.
    PumpMessagesFor(150);
    return WaitUntil(
        [&] {
            POINT now = {};
            return GetCursorPos(&now) && now.x == point.x && now.y == point.y;
        },
        5000);
}

std::wstring WindowText(HWND window)
{
    wchar_t text[4096] = {};
    GetWindowTextW(window, text, 4096);
    return text;
}

std::wstring ClassNameOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::vector<std::wstring> g_balloonTexts;
std::vector<std::wstring> g_balloonTitles;

namespace {

BOOL WINAPI RecordBalloon(DWORD message, PNOTIFYICONDATAW data)
{
    if (message == NIM_MODIFY && (data->uFlags & NIF_INFO) != 0) {
        g_balloonTexts.push_back(data->szInfo);
        g_balloonTitles.push_back(data->szInfoTitle);
    }
    return TRUE;
}

}  // namespace

void StartRecordingBalloons()
{
    g_balloonTexts.clear();
    g_balloonTitles.clear();
    g_notifyIcon = RecordBalloon;
}

void StopRecordingBalloons()
{
    g_notifyIcon = Shell_NotifyIconW;
}

HWND CreateInProcessMainWindow()
{
    WNDCLASSW existing;
    if (!GetClassInfoW(GetModuleHandleW(nullptr), L"LOWPANE_MAIN", &existing) &&
        !RegisterMainWindowClass(GetModuleHandleW(nullptr))) {
        return nullptr;
    }
    return CreateMainWindow(GetModuleHandleW(nullptr));
}
