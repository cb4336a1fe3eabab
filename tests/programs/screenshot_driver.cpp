// Drives a running lowpane.exe for screenshots, from inside the same Wine
// desktop: opens its tray menu and types keys into it, runs its commands,
// answers its dialogs. One action per run; it returns once the action's
// window is on screen (exit code 0) or gives up (exit code 1).
//   menu <key>...     open the tray menu, then keys: down up right left return escape
//   escape            close any open menu
//   command <id>      post a menu command; waits for a dialog when one is expected
//   type <text>       put text into the rename dialog's edit box
//   press <id>        press a button of the open dialog
#include <windows.h>

#include <stdlib.h>

#include <string>

#include "app/command_ids.h"
#include "resources/resource_ids.h"

namespace {

template <typename Condition>
bool WaitFor(Condition condition, DWORD timeout = 20000)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeout) {
            return false;
        }
        Sleep(50);
    }
    return true;
}

HWND MainWindow()
{
    HWND main = nullptr;
    WaitFor([&] { return (main = FindWindowW(L"LOWPANE_MAIN", nullptr)) != nullptr; });
    return main;
}

HWND VisibleTopLevel(const wchar_t* className)
{
    HWND found = nullptr;
    for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window;
         window = FindWindowExW(nullptr, window, className, nullptr)) {
        if (IsWindowVisible(window)) {
            found = window;
            break;
        }
    }
    return found;
}

UINT KeyNamed(const std::wstring& name)
{
    if (name == L"down") return VK_DOWN;
    if (name == L"up") return VK_UP;
    if (name == L"right") return VK_RIGHT;
    if (name == L"left") return VK_LEFT;
    if (name == L"return") return VK_RETURN;
    return VK_ESCAPE;
}

void PostKey(HWND window, UINT key)
{
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    Sleep(150);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        return 2;
    }
    const std::wstring action = argv[1];
    HWND main = MainWindow();
    if (!main) {
        return 1;
    }
    if (action == L"menu") {
        PostMessageW(main, WM_APP, 1, WM_RBUTTONUP);
        HWND menu = nullptr;
        if (!WaitFor([&] { return (menu = VisibleTopLevel(L"#32768")) != nullptr; })) {
            return 1;
        }
        for (int i = 2; i < argc; ++i) {
            PostKey(menu, KeyNamed(argv[i]));
        }
        Sleep(500);
        return 0;
    }
    if (action == L"escape") {
        for (int i = 0; i < 4; ++i) {
            if (HWND menu = VisibleTopLevel(L"#32768")) {
                PostKey(menu, VK_ESCAPE);
            }
        }
        return WaitFor([] { return VisibleTopLevel(L"#32768") == nullptr; }, 5000) ? 0 : 1;
    }
    if (action == L"command" && argc >= 3) {
        const unsigned id = static_cast<unsigned>(_wtoi(argv[2]));
        PostMessageW(main, WM_COMMAND, static_cast<WPARAM>(id), 0);
        if (id == kCmdAbout || id == kCmdRenameKeywordSet) {
            if (!WaitFor([] { return VisibleTopLevel(L"#32770") != nullptr; })) {
                return 1;
            }
            Sleep(500);
        }
        return 0;
    }
    if (action == L"type" && argc >= 3) {
        HWND dialog = VisibleTopLevel(L"#32770");
        if (!dialog) {
            return 1;
        }
        SendMessageW(GetDlgItem(dialog, IDC_RENAME_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[2]));
        Sleep(300);
        return 0;
    }
    if (action == L"press" && argc >= 3) {
        HWND dialog = VisibleTopLevel(L"#32770");
        if (!dialog) {
            return 1;
        }
        const int id = _wtoi(argv[2]);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
        return WaitFor([&] { return !IsWindow(dialog); }, 5000) ? 0 : 1;
    }
    return 2;
}
