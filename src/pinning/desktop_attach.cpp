#include "pinning/desktop_attach.h"

#include "pinning/companion.h"

static BOOL CALLBACK FindDesktopHostProc(HWND window, LPARAM found)
{
    wchar_t className[256];
    if (GetClassNameW(window, className, 256) == 0) {
        return TRUE;
    }
    if (lstrcmpW(className, L"Progman") != 0 && lstrcmpW(className, L"WorkerW") != 0) {
        return TRUE;
    }
    // Only the one that holds the desktop's view is the host; the shell
    // keeps other, empty WorkerW windows around.
    if (!FindWindowExW(window, nullptr, L"SHELLDLL_DefView", nullptr)) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND FindDesktopHost()
{
    HWND host = nullptr;
    EnumWindows(FindDesktopHostProc, reinterpret_cast<LPARAM>(&host));
    return host;
}

int AttachToDesktop(HWND window)
{
    HWND host = FindDesktopHost();
    if (!host) {
        host = GetDesktopWindow();
    }
    if (!host) {
        return 0;
    }
    // Topmost status can only be taken away by SetWindowPos, not by a style.
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Read afresh: the window may have changed it since registration.
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetParent(window, host);
    // Layered with neither a colour key nor an alpha: nothing becomes transparent.
    SetLayeredWindowAttributes(window, 0, 0, 0);
    // Minimized and restored, so it is drawn afresh in its new place.
    ShowWindow(window, SW_MINIMIZE);
    ShowWindow(window, SW_RESTORE);
    LaunchCompanion(window);
    return 1;
}

void DetachFromDesktop(const RegisteredWindow& entry)
{
    SetParent(entry.handle, nullptr);
    SetWindowLongW(entry.handle, GWL_EXSTYLE, entry.savedExStyle);
    SetWindowLongW(entry.handle, GWL_STYLE, entry.savedStyle);
    ShowWindow(entry.handle, SW_SHOW);
    SetWindowPos(entry.handle, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
}

void MinimizeAll()
{
    const RegisteredWindowTable& table = g_app.Registered;
    for (int index = 0; index < table.count; ++index) {
        ShowWindow(table.entries[index].handle, SW_MINIMIZE);
    }
}

void RestoreAll()
{
    const RegisteredWindowTable& table = g_app.Registered;
    // Minimized first, so a window that is not minimized is drawn afresh too.
    for (int index = 0; index < table.count; ++index) {
        ShowWindow(table.entries[index].handle, SW_MINIMIZE);
        ShowWindow(table.entries[index].handle, SW_RESTORE);
    }
}

void ToggleMinimize(int index)
{
    const RegisteredWindowTable& table = g_app.Registered;
    // A stale menu index must not read past the entries in use.
    if (index < 0 || index >= table.count) {
        return;
    }
    HWND window = table.entries[index].handle;
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    } else {
        ShowWindow(window, SW_MINIMIZE);
    }
}
