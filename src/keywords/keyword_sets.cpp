#include "keywords/keyword_sets.h"

#include <wchar.h>

#include "app/app_state.h"
#include "system/settings.h"

void GetKeywordSetName(int set, wchar_t* name, int size)
{
    _snwprintf_s(name, size, _TRUNCATE, L"キーワードセット_%d", set);
}

void SelectKeywordSet(int set)
{
    g_app.Settings.CURRENT = set;
    SaveSettings();
}

INT_PTR CALLBACK RenameSetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if ((message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) || message == WM_CLOSE) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}
