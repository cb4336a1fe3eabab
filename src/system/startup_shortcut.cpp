#include "system/startup_shortcut.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <wchar.h>

#include "system/system_state.h"
#include "system/handles.h"
#include "system/system_texts.h"

namespace {

constexpr int kArgumentsCapacity = 64;

// CoUninitialize once the interfaces are gone: declared before them, so
// it is destroyed after them.
struct ComApartment {
    ComApartment() { CoInitialize(nullptr); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

}  // namespace

bool StartupShortcutPath(wchar_t* path)
{
    path[0] = L'\0';
    wchar_t folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_STARTUP, FALSE) || folder[0] == L'\0') {
        return false;
    }
    // A folder so long that the name would be cut counts as unreadable:
    // a cut name is some other file, not ours to test, make or delete.
    if (_snwprintf_s(path, MAX_PATH, _TRUNCATE, LOWPANE_SHORTCUT_PATH_FORMAT, folder) < 0) {
        path[0] = L'\0';
        return false;
    }
    return true;
}

void ToggleStartupShortcut()
{
    wchar_t arguments[kArgumentsCapacity] = {};
    wchar_t path[MAX_PATH] = {};
    if (!StartupShortcutPath(path)) {
        return;
    }
    if (PathFileExistsW(path)) {
        DeleteFileW(path);
    } else {
        CreateStartupShortcut(arguments);
    }
}

bool CreateStartupShortcut(const wchar_t* arguments)
{
    wchar_t exePath[kPathCapacity] = {};
    const DWORD copied = GetModuleFileNameW(nullptr, exePath, kPathCapacity);
    // A cut path would make a shortcut to some other file.
    if (copied == 0 || copied >= static_cast<DWORD>(kPathCapacity)) {
        return false;
    }
    wchar_t path[MAX_PATH] = {};
    if (!StartupShortcutPath(path)) {
        return false;
    }

    ComApartment apartment;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put()))) {
        return false;
    }
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put()))) {
        return false;
    }
    if (FAILED(link->SetPath(exePath))) {
        return false;
    }
    if (arguments[0] != L'\0') {
        link->SetArguments(arguments);
    }
    link->SetShowCmd(SW_SHOW);
    link->SetWorkingDirectory(System().ProgramDirectory);
    link->SetIconLocation(exePath, 0);
    link->SetHotkey(0);
    link->SetDescription(L"");
    return SUCCEEDED(file->Save(path, TRUE));
}
