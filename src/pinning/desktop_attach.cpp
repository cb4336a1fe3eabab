#include "pinning/desktop_attach.h"

#include "pinning/companion.h"
#include "pinning/registered_windows.h"
#include "pinning/window_answers.h"

namespace {

// Show commands wait for nothing: one hung program among the pinned ones
// must not hold up the walk.
constexpr DWORD kShowWalkWaitBudget = 2000;

BOOL CALLBACK FindDesktopHostProc(HWND window, LPARAM found)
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

bool GoOn(AttachGoOnProc goOn, HWND window)
{
    return !goOn || goOn(window);
}

}  // namespace

HWND FindDesktopHost()
{
    HWND host = nullptr;
    EnumWindows(FindDesktopHostProc, reinterpret_cast<LPARAM>(&host));
    return host;
}

int AttachToDesktop(HWND window, AttachGoOnProc goOn)
{
    HWND host = FindDesktopHost();
    if (!host) {
        host = GetDesktopWindow();
    }
    if (!host) {
        return 0;
    }
    // Topmost status can only be taken away by SetWindowPos, not by a style.
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!GoOn(goOn, window)) {
        return 1;
    }
    // Read afresh: the window may have changed it since registration.
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    if (!GoOn(goOn, window)) {
        return 1;
    }
    SetParent(window, host);
    if (!GoOn(goOn, window)) {
        return 1;
    }
    // Layered with neither a colour key nor an alpha: nothing becomes transparent.
    SetLayeredWindowAttributes(window, 0, 0, 0);
    // Minimized and restored, so it is drawn afresh in its new place; posted,
    // so a program that stops answering on the way cannot hold Lowpane up.
    ShowWindowAsync(window, SW_MINIMIZE);
    ShowWindowAsync(window, SW_RESTORE);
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
    AnswerWalk walk;
    BeginAnswerWalk(&walk, kShowWalkWaitBudget);
    HWND after = nullptr;
    for (int index = NextRegisteredIndex(after); index >= 0; index = NextRegisteredIndex(after)) {
        after = g_app.Registered.entries[index].handle;
        if (WindowAnswersInWalk(&walk, after)) {
            ShowWindowAsync(after, SW_MINIMIZE);
        }
    }
}

void RestoreAll()
{
    AnswerWalk walk;
    BeginAnswerWalk(&walk, kShowWalkWaitBudget);
    HWND after = nullptr;
    for (int index = NextRegisteredIndex(after); index >= 0; index = NextRegisteredIndex(after)) {
        after = g_app.Registered.entries[index].handle;
        // Minimized first, so a window that is not minimized is drawn afresh too.
        if (WindowAnswersInWalk(&walk, after)) {
            ShowWindowAsync(after, SW_MINIMIZE);
            ShowWindowAsync(after, SW_RESTORE);
        }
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
    if (!WindowAnswers(window)) {
        return;
    }
    ShowWindowAsync(window, IsIconic(window) ? SW_RESTORE : SW_MINIMIZE);
}
