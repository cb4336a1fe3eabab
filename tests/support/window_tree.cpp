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
