#include "pinning/lift_moves.h"

#include "pinning/desktop_attach.h"

namespace {

// Show-state bits follow the window's real state, never the saved value:
// written back they would mark it minimized or hidden when it is not.
constexpr LONG kShowStateStyles = WS_MINIMIZE | WS_MAXIMIZE | WS_VISIBLE;

void SetStylesKeepingShowState(HWND window, LONG exStyle, LONG style)
{
    SetWindowLongW(window, GWL_EXSTYLE, exStyle);
    const LONG stateNow = GetWindowLongW(window, GWL_STYLE) & kShowStateStyles;
    SetWindowLongW(window, GWL_STYLE, (style & ~kShowStateStyles) | stateNow);
}

}  // namespace

void LiftFromDesktop(const RegisteredWindow& entry)
{
    HWND window = entry.handle;
    RECT screenRect = {};
    if (!GetWindowRect(window, &screenRect)) {
        return;
    }
    // SetParent keeps the position relative to the old parent's client
    // area: the rectangle is put back in screen terms right after.
    SetParent(window, nullptr);
    // Topmost status stays away: it is given back only with the release.
    SetStylesKeepingShowState(window, entry.savedExStyle & ~WS_EX_TOPMOST, entry.savedStyle);
    SetWindowPos(window, HWND_TOP, screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                 screenRect.bottom - screenRect.top, SWP_SHOWWINDOW);
    // Lowpane has just had the key: the system lets it hand the foreground on.
    SetForegroundWindow(window);
}

void SinkToDesktop(const RegisteredWindow& pinned, HWND host)
{
    HWND window = pinned.handle;
    SetStylesKeepingShowState(window, pinned.savedExStyle, pinned.savedStyle);
    if (pinned.savedExStyle & WS_EX_LAYERED) {
        // Layered with neither a colour key nor an alpha: nothing becomes transparent.
        SetLayeredWindowAttributes(window, 0, 0, 0);
    }
    MoveToDesktopHost(window, host);
    // Drawn afresh where it lies now, without a message that waits.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}
