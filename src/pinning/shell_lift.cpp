#include "pinning/shell_lift.h"

void LiftOffHost(HWND window)
{
    const HWND parent = GetAncestor(window, GA_PARENT);
    if (!parent || parent == GetDesktopWindow()) {
        return;
    }
    RECT screenRect = {};
    const bool placed = GetWindowRect(window, &screenRect) && !IsIconic(window) && !IsZoomed(window);
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    const bool hasPlacement = !placed && GetWindowPlacement(window, &placement);
    // Read before the move: a layered window whose attributes are lost is
    // never drawn again.
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD layeredFlags = 0;
    const bool layered = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0 &&
                         GetLayeredWindowAttributes(window, &key, &alpha, &layeredFlags);
    SetParent(window, nullptr);
    // A top-level window with WS_CHILD has no place in the z-order of the desktop.
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    if (style & WS_CHILD) {
        SetWindowLongW(window, GWL_STYLE, style & ~WS_CHILD);
    }
    const UINT quiet = SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    if (placed) {
        // SetParent kept its place relative to the host's client area.
        SetWindowPos(window, HWND_BOTTOM, screenRect.left, screenRect.top, 0, 0, quiet);
    } else {
        if (hasPlacement) {
            // Minimized or maximized: the place it comes back to moves along.
            MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&placement.rcNormalPosition), 2);
            placement.flags &= WPF_RESTORETOMAXIMIZED;
            placement.showCmd = IsIconic(window) ? SW_SHOWMINNOACTIVE : IsZoomed(window) ? SW_SHOWMAXIMIZED
                                                                                         : SW_SHOWNOACTIVATE;
            SetWindowPlacement(window, &placement);
        }
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, quiet | SWP_NOMOVE);
    }
    if (layered) {
        SetLayeredWindowAttributes(window, key, alpha, layeredFlags);
    }
}
