#include "app/about_dialog.h"

#include <wchar.h>

#include <algorithm>

#include "app/app_state.h"
#include "app/menu_texts.h"
#include "resources/resource_ids.h"
#include "system/shell_open.h"

namespace {

constexpr COLORREF kLinkNormalColour = RGB(0, 0, 255);
constexpr COLORREF kLinkHoverColour = RGB(255, 0, 0);
constexpr WORD kHandCursorId = 32649;  // IDC_HAND
constexpr int kPictureSizeAt96Dpi = 128;
// Sent to each child once the dialog manager has scaled the dialog, its
// font and its controls to a new DPI (Windows 10 1703 and later).
constexpr UINT kDpiChangedAfterParent = 0x02E3;  // WM_DPICHANGED_AFTERPARENT

// The DPI the dialog is drawn at. GetDpiForWindow exists from Windows 10
// 1607 on; before that the whole process draws at the system DPI.
int DpiOf(HWND window)
{
    using GetDpiForWindowProc = UINT(WINAPI*)(HWND);
    const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow) {
        return static_cast<int>(getDpiForWindow(window));
    }
    HDC dc = GetDC(window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    return dpi;
}

HFONT CreateUnderlinedCopy(HFONT font)
{
    LOGFONTW logFont = {};
    GetObjectW(font, sizeof logFont, &logFont);
    logFont.lfUnderline = 1;
    return CreateFontIndirectW(&logFont);
}

HWND FindPictureControl(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            return child;
        }
    }
    return nullptr;
}

// The template shows the large icon at its real 128 pixels whatever the
// scale; this puts in the image of the dialog's scale (160, 192, 256 ...),
// which the control centres. Dialog units follow the font, which does not
// grow quite in step with the DPI: the picture never gets larger than its
// control, or its edges would be cut off.
void ShowPictureAtDialogScale(HWND dialog)
{
    AboutLinkState& link = g_app.AboutLink;
    HWND control = FindPictureControl(dialog);
    RECT room = {};
    if (!control || !GetClientRect(control, &room)) {
        return;
    }
    int size = MulDiv(kPictureSizeAt96Dpi, DpiOf(dialog), 96);
    size = std::min(size, static_cast<int>(std::min(room.right - room.left, room.bottom - room.top)));
    if (size <= 0) {
        return;
    }
    HICON picture = static_cast<HICON>(
        LoadImageW(g_app.Instance, MAKEINTRESOURCEW(IDI_LOWPANE_LARGE), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (!picture) {
        return;
    }
    SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(picture), 0);
    // The template's icon is shared and stays; only our own is destroyed.
    if (link.picture) {
        DestroyIcon(link.picture);
    }
    link.picture = picture;
}

// The order matters: the redraw asks for the new colour through
// WM_CTLCOLORSTATIC, and the capture goes last.
void ShowLinkNormal()
{
    AboutLinkState& link = g_app.AboutLink;
    link.linkColour = kLinkNormalColour;
    SendMessageW(link.linkControl, WM_SETFONT, reinterpret_cast<WPARAM>(link.normalLinkFont), TRUE);
    ReleaseCapture();
}

void ShowLinkHover()
{
    AboutLinkState& link = g_app.AboutLink;
    link.linkColour = kLinkHoverColour;
    SendMessageW(link.linkControl, WM_SETFONT, reinterpret_cast<WPARAM>(link.underlinedLinkFont), TRUE);
    SetCapture(link.linkControl);
}

void GiveOwnerIcon(HWND dialog)
{
    HWND owner = GetWindow(dialog, GW_OWNER);
    const LONG_PTR icon = GetClassLongPtrW(owner, GCLP_HICON);
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, icon);
}

INT_PTR OnInitDialog(HWND dialog)
{
    GiveOwnerIcon(dialog);

    AboutLinkState& link = g_app.AboutLink;
    link.linkControl = GetDlgItem(dialog, IDC_ABOUT_LINK);
    link.linkBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    link.normalLinkFont = reinterpret_cast<HFONT>(SendMessageW(link.linkControl, WM_GETFONT, 0, 0));
    link.underlinedLinkFont = CreateUnderlinedCopy(link.normalLinkFont);

    link.previousLinkProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(link.linkControl, GWLP_WNDPROC));
    SetWindowLongPtrW(link.linkControl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LinkWndProc));

    // The class cursor of the static class: every static control of the
    // process shows the hand from now on.
    HANDLE hand = LoadImageW(nullptr, MAKEINTRESOURCEW(kHandCursorId), IMAGE_CURSOR, 0, 0,
                             LR_SHARED | LR_DEFAULTSIZE);
    SetClassLongPtrW(link.linkControl, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(hand));

    link.linkColour = kLinkNormalColour;
    ShowPictureAtDialogScale(dialog);
    return TRUE;
}

// After a move to a monitor of another scale the dialog manager has made
// the dialog's font anew and given it to every control; the underlined copy
// and the picture are ours to make again. The link keeps its look.
void OnDpiChanged(HWND dialog)
{
    AboutLinkState& link = g_app.AboutLink;
    HFONT oldUnderlined = link.underlinedLinkFont;
    link.normalLinkFont = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    link.underlinedLinkFont = CreateUnderlinedCopy(link.normalLinkFont);
    const bool hover = link.linkColour == kLinkHoverColour;
    SendMessageW(link.linkControl, WM_SETFONT,
                 reinterpret_cast<WPARAM>(hover ? link.underlinedLinkFont : link.normalLinkFont), TRUE);
    DeleteObject(oldUnderlined);
    ShowPictureAtDialogScale(dialog);
}

INT_PTR OnCtlColorStatic(HDC dc, HWND control)
{
    const AboutLinkState& link = g_app.AboutLink;
    if (control != link.linkControl) {
        return FALSE;
    }
    SetTextColor(dc, link.linkColour);
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<INT_PTR>(link.linkBrush);
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam)
{
    switch (LOWORD(wParam)) {
    case IDOK:
        EndDialog(dialog, 1);
        return TRUE;
    case IDC_ABOUT_LINK:
        if (HIWORD(wParam) == STN_CLICKED) {
            ShowLinkNormal();
            ShellOpen(nullptr, LOWPANE_WEB_PAGE);
        }
        return TRUE;
    default:
        // IDCANCEL too: Esc leaves the dialog open.
        return FALSE;
    }
}

INT_PTR OnDestroy()
{
    AboutLinkState& link = g_app.AboutLink;
    SetWindowLongPtrW(link.linkControl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(link.previousLinkProc));
    DeleteObject(link.linkBrush);
    DeleteObject(link.underlinedLinkFont);
    // The normal font is the dialog's own and goes with it.
    link.linkBrush = nullptr;
    link.underlinedLinkFont = nullptr;
    if (link.picture) {
        DestroyIcon(link.picture);
        link.picture = nullptr;
    }
    return FALSE;
}

}  // namespace

void OpenHelpFile(HWND mainWindow)
{
    wchar_t path[kPathCapacity] = {};
    _snwprintf_s(path, kPathCapacity, _TRUNCATE, LOWPANE_HELP_FILE_FORMAT, System().ProgramDirectory);
    ShellOpen(mainWindow, path);
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE) {
            ShowLinkNormal();
        }
        // The dialog manager's own activation handling still runs.
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, 1);
        return TRUE;
    case WM_DESTROY:
        return OnDestroy();
    default:
        return FALSE;
    }
}

LRESULT CALLBACK LinkWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kDpiChangedAfterParent) {
        OnDpiChanged(GetParent(window));
    }
    if (message == WM_MOUSEMOVE) {
        if (GetCapture() == nullptr) {
            // With the capture, the link also sees the move that leaves it.
            ShowLinkHover();
        }
        RECT client = {};
        GetClientRect(window, &client);
        const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (!PtInRect(&client, point)) {
            ShowLinkNormal();
        }
    }
    return CallWindowProcW(g_app.AboutLink.previousLinkProc, window, message, wParam, lParam);
}
