#include "pinning/desktop_attach.h"


namespace {

// The state bits that a show command sets; written back as plain style
// bits they would leave the window in a state it is not in.
constexpr LONG kShowStateStyles = WS_MINIMIZE | WS_MAXIMIZE | WS_VISIBLE;

BOOL CALLBACK FindDesktopHostProc(HWND window, LPARAM found)
{
    if (!IsDesktopHostWindow(window)) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

bool GoOn(AttachGoOnProc goOn, HWND window, void* context)
{
    return !goOn || goOn(window, context);
}

// A child's position is relative to its parent's client area, which need
// not start at the screen's origin: put it back where it stood on screen.
void KeepScreenPlace(HWND window, HWND parent, const RECT& screenRect)
{
    POINT topLeft = {screenRect.left, screenRect.top};
    MapWindowPoints(nullptr, parent, &topLeft, 1);
    SetWindowPos(window, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The show command that gives the saved state back without taking the
// focus where that is possible.
UINT QuietShowCommand(UINT savedShowCommand)
{
    switch (savedShowCommand) {
    case SW_SHOWMAXIMIZED:
        return SW_SHOWMAXIMIZED;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        return SW_SHOWMINNOACTIVE;
    default:
        return SW_SHOWNOACTIVATE;
    }
}

bool GivePlacementBack(HWND window, const WINDOWPLACEMENT& saved)
{
    WINDOWPLACEMENT placement = saved;
    placement.flags &= WPF_RESTORETOMAXIMIZED;
    placement.showCmd = QuietShowCommand(saved.showCmd);
    return SetWindowPlacement(window, &placement) != FALSE;
}

// Where the platform does not set the placement of another program's window
// (Wine), the same by show commands: back to normal, the old rectangle, then
// the old show state.
void GivePlacementBackByHand(HWND window, const WINDOWPLACEMENT& saved)
{
    // A window minimized from maximized comes back maximized first.
    for (int step = 0; step < 2 && (IsIconic(window) || IsZoomed(window)); ++step) {
        ShowWindow(window, SW_RESTORE);
    }
    const RECT& normal = saved.rcNormalPosition;
    SetWindowPos(window, nullptr, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    const UINT show = QuietShowCommand(saved.showCmd);
    if (show != SW_SHOWNOACTIVATE) {
        ShowWindow(window, static_cast<int>(show));
    }
}

}  // namespace

bool IsDesktopHostWindow(HWND window)
{
    wchar_t className[256];
    if (!window || GetClassNameW(window, className, 256) == 0) {
        return false;
    }
    if (lstrcmpW(className, L"Progman") != 0 && lstrcmpW(className, L"WorkerW") != 0) {
        return false;
    }
    // Only the one that holds the desktop's view is the host; the shell
    // keeps other, empty WorkerW windows around.
    return FindWindowExW(window, nullptr, L"SHELLDLL_DefView", nullptr) != nullptr;
}

HWND FindDesktopHost()
{
    HWND host = nullptr;
    EnumWindows(FindDesktopHostProc, reinterpret_cast<LPARAM>(&host));
    return host;
}

int AttachToDesktop(HWND window, AttachGoOnProc goOn, void* context)
{
    HWND host = FindDesktopHost();
    if (!host) {
        host = GetDesktopWindow();
    }
    if (!host) {
        return 0;
    }
    RECT screenRect = {};
    const bool placed = GetWindowRect(window, &screenRect) && !IsIconic(window) && !IsZoomed(window);
    // Topmost status can only be taken away by SetWindowPos, not by a style.
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!GoOn(goOn, window, context)) {
        return 1;
    }
    // Read afresh: the window may have changed it since registration.
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    if (!GoOn(goOn, window, context)) {
        return 1;
    }
    SetParent(window, host);
    if (!GoOn(goOn, window, context)) {
        return 1;
    }
    if (placed) {
        KeepScreenPlace(window, host, screenRect);
        if (!GoOn(goOn, window, context)) {
            return 1;
        }
    }
    // Layered with neither a colour key nor an alpha: nothing becomes transparent.
    SetLayeredWindowAttributes(window, 0, 0, 0);
    // Minimized and restored, so it is drawn afresh in its new place; posted,
    // so a program that stops answering on the way cannot hold Lowpane up.
    ShowWindowAsync(window, SW_MINIMIZE);
    ShowWindowAsync(window, SW_RESTORE);
    return 1;
}

void DetachFromDesktop(const RegisteredWindow& entry)
{
    HWND window = entry.handle;
    SetParent(window, nullptr);
    SetWindowLongW(window, GWL_EXSTYLE, entry.savedExStyle);
    // The show state the window is in now stays until the placement below changes it.
    const LONG stateNow = GetWindowLongW(window, GWL_STYLE) & kShowStateStyles;
    SetWindowLongW(window, GWL_STYLE, (entry.savedStyle & ~kShowStateStyles) | stateNow);
    if (entry.placement.length != sizeof(WINDOWPLACEMENT)) {
        ShowWindow(window, SW_SHOW);
    } else if (!GivePlacementBack(window, entry.placement)) {
        GivePlacementBackByHand(window, entry.placement);
    }
    if (entry.savedExStyle & WS_EX_TOPMOST) {
        // Only SetWindowPos gives topmost status back; a style cannot.
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    } else {
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
