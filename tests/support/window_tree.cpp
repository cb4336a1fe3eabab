/*
 * Answers questions about the live window tree and builds plain windows to test against. Parent
 * checks rest on RealParent, and the enumerating functions collect handles into vectors through
 * the shared AppendWindow callback. The results are snapshots: a window may be destroyed or
 * restacked after the call, so callers that expect a change have to ask again.
 */
#include "support/window_tree.h"

#include "support/test_support.h"

HWND RealParent(HWND window)
{
    return GetAncestor(window, GA_PARENT);
}

bool IsChildOf(HWND window, HWND parent)
{
    return RealParent(window) == parent;
}

bool IsTopLevel(HWND window)
{
    return RealParent(window) == GetDesktopWindow();
}

namespace {
BOOL CALLBACK AppendWindow(HWND window, LPARAM list)
{
    // `list` carries the address of the caller's vector, which stays valid because the enumeration
    // finishes before the caller returns. Returning TRUE keeps the enumeration going.
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}
}  // namespace

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> windows;
    EnumWindows(AppendWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId, const wchar_t* className)
{
    std::vector<HWND> found;
    for (HWND window : TopLevelWindows()) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (processId != 0 && owner != processId) {
            continue;
        }
        if (className && ClassNameOf(window) != className) {
            continue;
        }
        found.push_back(window);
    }
    return found;
}

std::vector<HWND> ChildrenOf(HWND window)
{
    std::vector<HWND> children;
    // GW_CHILD gives the child at the top of the Z order and GW_HWNDNEXT steps downwards, so the
    // vector runs from top to bottom.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

std::vector<HWND> DescendantsOf(HWND window)
{
    std::vector<HWND> windows;
    EnumChildWindows(window, AppendWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

namespace {

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND MakeWindowOfClass(const wchar_t* className, HWND parent)
{
    WNDCLASSW existing;
    // A class can be registered once per module, so later calls with the same name reuse the first
    // registration.
    if (!GetClassInfoW(GetModuleHandleW(nullptr), className, &existing)) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = PlainWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = className;
        RegisterClassW(&windowClass);
    }
    // WS_CHILD needs a parent window, so a window without one becomes a borderless WS_POPUP
    // instead.
    const DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE;
    return CreateWindowExW(0, className, L"", style, 0, 0, 1280, 1024, parent, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

bool IsAbove(HWND window, HWND lower)
{
    // Climbs from `lower` towards the top of its siblings. A window is not above itself, and one
    // with another parent is never met, so both give false.
    for (HWND above = GetWindow(lower, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        if (above == window) {
            return true;
        }
    }
    return false;
}

RECT ScreenRectOf(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
