// Where windows stand: their real parents, and the windows a walk finds.
#pragma once

#include <windows.h>

#include <vector>

// The window's real parent (GetParent gives a popup's owner instead).
HWND RealParent(HWND window);
bool IsChildOf(HWND window, HWND parent);
// A child of the system's desktop window, as every window is before pinning.
bool IsTopLevel(HWND window);

// Top-level windows in EnumWindows order.
std::vector<HWND> TopLevelWindows();
// Top-level windows of a class that belong to a process (any when pid is 0,
// any class when className is null).
std::vector<HWND> TopLevelWindowsOf(DWORD processId, const wchar_t* className);
// The windows directly below `window`, in their order (a dialog's tab order).
std::vector<HWND> ChildrenOf(HWND window);
// Every window below `window`, children of children too.
std::vector<HWND> DescendantsOf(HWND window);

// A plain window of `className` under `parent` (top-level when null), the
// screen's size, made by this process: a stand-in of the shell's windows
// without becoming the shell window.
HWND MakeWindowOfClass(const wchar_t* className, HWND parent);
// Above `lower` among the children of their parent.
bool IsAbove(HWND window, HWND lower);
RECT ScreenRectOf(HWND window);
bool SameRect(const RECT& a, const RECT& b);
