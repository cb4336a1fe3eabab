#include "pinning/desktop_attach.h"

#include <initializer_list>


namespace {

// A pinned window is layered with neither a colour key nor an alpha, so
// nothing of it becomes transparent.
constexpr DWORD kPinnedLayeredFlags = 0;

// The state bits that a show command sets; written back as plain style
// bits they would leave the window in a state it is not in.
constexpr LONG kShowStateStyles = WS_MINIMIZE | WS_MAXIMIZE | WS_VISIBLE;

bool HasClass(HWND window, const wchar_t* name)
{
    wchar_t className[64];
    return window && GetClassNameW(window, className, 64) != 0 && lstrcmpW(className, name) == 0;
}

// Siblings are listed from the front.
bool IsInFrontOf(HWND window, HWND other)
{
    for (HWND behind = GetWindow(window, GW_HWNDNEXT); behind; behind = GetWindow(behind, GW_HWNDNEXT)) {
        if (behind == other) {
            return true;
        }
    }
    return false;
}

DWORD ProcessOf(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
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

DWORD ShellProcessId()
{
    HWND shell = GetShellWindow();
    return shell ? ProcessOf(shell) : 0;
}

bool IsDesktopHostWindow(HWND window)
{
    if (!HasClass(window, L"Progman") && !HasClass(window, L"WorkerW")) {
        return false;
    }
    // Any program can make a window of these classes; the one whose
    // process ends takes the windows under it along.
    const DWORD shell = ShellProcessId();
    if (shell == 0 || ProcessOf(window) != shell || GetAncestor(window, GA_PARENT) != GetDesktopWindow()) {
        return false;
    }
    // Only the one that holds the desktop's view is the host; the shell
    // keeps other, empty WorkerW windows around.
    return FindWindowExW(window, nullptr, L"SHELLDLL_DefView", nullptr) != nullptr;
}

HWND FindDesktopHost()
{
    HWND shell = GetShellWindow();
    if (!shell) {
        return nullptr;
    }
    // Looked up by class, not by walking every top-level window: this runs
    // for every pin and on every tick of the host check. While the shell
    // moves its view there may be two; the one in front wins.
    HWND host = IsDesktopHostWindow(shell) ? shell : nullptr;
    for (const wchar_t* className : {L"WorkerW", L"Progman"}) {
        for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window;
             window = FindWindowExW(nullptr, window, className, nullptr)) {
            if (window != host && IsDesktopHostWindow(window) && (!host || IsInFrontOf(window, host))) {
                host = window;
            }
        }
    }
    return host;
}

HWND WallpaperWorkerIn(HWND host)
{
    if (!HasClass(host, L"Progman")) {
        return nullptr;
    }
    return FindWindowExW(host, nullptr, L"WorkerW", nullptr);
}

bool IsUnderDesktopHost(HWND window)
{
    return IsWindow(window) && IsDesktopHostWindow(GetAncestor(window, GA_PARENT));
}

LayeredTrace LayeredTraceOf(HWND window)
{
    if ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) == 0) {
        return LayeredTrace::NotLayered;
    }
    // Fails for a layered window whose attributes were never set (or that
    // draws itself with UpdateLayeredWindow). With no flags the key and the
    // alpha mean nothing, so only the flags are compared.
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(window, &key, &alpha, &flags)) {
        return LayeredTrace::NoAttributes;
    }
    return flags == kPinnedLayeredFlags ? LayeredTrace::Pinned : LayeredTrace::Other;
}

bool IsBehindWallpaper(HWND window, HWND host)
{
    HWND wallpaper = WallpaperWorkerIn(host);
    return wallpaper && GetAncestor(window, GA_PARENT) == host && IsInFrontOf(wallpaper, window);
}

bool KeepAboveWallpaper(HWND window, HWND host)
{
    if (!IsBehindWallpaper(window, host)) {
        return false;
    }
    HWND wallpaper = WallpaperWorkerIn(host);
    // SetWindowPos puts a window below the one it is given.
    HWND justAbove = GetWindow(wallpaper, GW_HWNDPREV);
    SetWindowPos(window, justAbove ? justAbove : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

void MoveToDesktopHost(HWND window, HWND host)
{
    const HWND oldParent = GetAncestor(window, GA_PARENT);
    RECT screenRect = {};
    const bool placed = GetWindowRect(window, &screenRect) && !IsIconic(window) && !IsZoomed(window);
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    const bool hasPlacement = !placed && GetWindowPlacement(window, &placement);
    SetParent(window, host);
    if (placed) {
        KeepScreenPlace(window, host, screenRect);
    } else if (hasPlacement) {
        // Minimized or maximized: the place it comes back to moves along.
        MapWindowPoints(oldParent, host, reinterpret_cast<POINT*>(&placement.rcNormalPosition), 2);
        SetWindowPlacement(window, &placement);
    }
    KeepAboveWallpaper(window, host);
}

int AttachToDesktop(HWND window, AttachGoOnProc goOn, void* context)
{
    // No desktop yet: the desktop window itself is no place for it.
    HWND host = FindDesktopHost();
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
    KeepAboveWallpaper(window, host);
    SetLayeredWindowAttributes(window, 0, 0, kPinnedLayeredFlags);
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
