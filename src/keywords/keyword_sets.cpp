/*
 * Reads, selects and renames keyword sets, whose names live in the settings file under one
 * numbered key per set. The dialog procedure fills its edit box through GetKeywordSetName when it
 * opens, and OK writes the typed text back; Cancel and closing write nothing. Reading and writing
 * build the key with the same helper, so a stored name is found again under the same set number.
 */
#include "keywords/keyword_sets.h"

#include <wchar.h>

#include "keywords/keyword_texts.h"
#include "resources/resource_ids.h"
#include "system/settings.h"
#include "system/system_state.h"
#include "system/system_texts.h"

namespace {

constexpr int kSetTextCapacity = 256;

// Set 3 gives NAME_3; _TRUNCATE cuts an over-long result instead of calling the runtime's
// invalid-parameter handler.
void FormatNameKey(int set, wchar_t* key)
{
    _snwprintf_s(key, kSetTextCapacity, _TRUNCATE, LOWPANE_SET_NAME_KEY_FORMAT, set);
}

void FormatDefaultName(int set, wchar_t* name)
{
    _snwprintf_s(name, kSetTextCapacity, _TRUNCATE, LOWPANE_SET_DEFAULT_NAME_FORMAT, set);
}

INT_PTR OnInitDialog(HWND dialog)
{
    HWND owner = GetWindow(dialog, GW_OWNER);
    // The icon belongs to the owner's window class: the dialog only borrows it and must not
    // destroy it.
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, GetClassLongPtrW(owner, GCLP_HICON));

    const int set = System().Settings.CURRENT;
    wchar_t name[kSetTextCapacity] = {};
    GetKeywordSetName(set, name, kSetTextCapacity);
    // A key that is present but has no value reads as an empty string, not as the default passed
    // to the read, so the default is filled in here.
    if (name[0] == L'\0') {
        FormatDefaultName(set, name);
    }
    SetWindowTextW(GetDlgItem(dialog, IDC_RENAME_EDIT), name);
    // TRUE: the dialog manager puts the focus on the edit box.
    return TRUE;
}

void StoreTypedName(HWND dialog)
{
    // The set current now: the menu may have changed it while the dialog was open.
    wchar_t key[kSetTextCapacity] = {};
    FormatNameKey(System().Settings.CURRENT, key);
    wchar_t name[kSetTextCapacity] = {};
    GetWindowTextW(GetDlgItem(dialog, IDC_RENAME_EDIT), name, kSetTextCapacity);
    if (WriteSettingsValue(kSectionKeywordSet, key, name)) {
        return;
    }
    // The box of a failed save; owned by the dialog, so that OK cannot be
    // pressed again while it is shown.
    wchar_t message[kPathCapacity] = {};
    _snwprintf_s(message, kPathCapacity, _TRUNCATE, LOWPANE_TEXT_SETTINGS_WRITE_FAILED, System().SettingsFilePath);
    MessageBoxW(dialog, message, LOWPANE_TEXT_ERROR_CAPTION, MB_ICONERROR);
}

}  // namespace

void GetKeywordSetName(int set, wchar_t* name, int size)
{
    wchar_t key[kSetTextCapacity] = {};
    wchar_t defaultName[kSetTextCapacity] = {};
    FormatNameKey(set, key);
    FormatDefaultName(set, defaultName);
    GetPrivateProfileStringW(kSectionKeywordSet, key, defaultName, name, static_cast<DWORD>(size),
                             System().SettingsFilePath);
}

void SelectKeywordSet(int set)
{
    ChangeSetting(&AppSettings::CURRENT, set);
}

INT_PTR CALLBACK RenameSetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            StoreTypedName(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    default:
        // FALSE leaves the message to the dialog manager's default handling.
        return FALSE;
    }
}
