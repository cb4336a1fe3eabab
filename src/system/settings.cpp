#include "system/settings.h"

#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

#include "system/dotnet_probe.h"
#include "system/program_names.h"
#include "system/system_state.h"
#include "system/system_texts.h"

const wchar_t kSectionOption[] = L"OPTION";
const wchar_t kSectionKeywordSet[] = L"KEYWORD_SET";
const wchar_t kSectionOthers[] = L"OTHERS";

namespace {

SystemState s_system;

}  // namespace

const SystemState& System()
{
    return s_system;
}

void ResetSystemState()
{
    s_system = SystemState{};
    ForgetProgramPaths();
    ForgetDotNetCheck();
}

void SetSetting(int AppSettings::*key, int value)
{
    s_system.Settings.*key = value;
}

void ChangeSetting(int AppSettings::*key, int value)
{
    SetSetting(key, value);
    SaveSettings();
}

void UseSettings(const AppSettings& settings)
{
    s_system.Settings = settings;
}

void UseProgramFolder(const wchar_t* directory, const wchar_t* userName)
{
    wcsncpy_s(s_system.ProgramDirectory, directory, _TRUNCATE);
    wcsncpy_s(s_system.UserName, userName, _TRUNCATE);
    _snwprintf_s(s_system.SettingsFilePath, kPathCapacity, _TRUNCATE, L"%ls%ls_lowpane.ini", s_system.ProgramDirectory,
                 s_system.UserName);
}

void UseSettingsFile(const wchar_t* path)
{
    wcsncpy_s(s_system.SettingsFilePath, path, _TRUNCATE);
}

void SetWindows10OrLater(int on)
{
    s_system.Windows10OrLater = on ? 1 : 0;
}

bool ProgramDirectoryFromModulePath(const wchar_t* modulePath, DWORD copied, DWORD capacity)
{
    // A path the call had to cut fills the whole buffer. It may end inside
    // a folder name and so name a parent folder: never use it.
    if (copied == 0 || copied >= capacity) {
        return false;
    }
    wchar_t drive[4] = {};
    wchar_t directory[257] = {};
    // A folder part longer than its buffer would make the runtime's
    // parameter check end the process; such a path counts as unreadable.
    const wchar_t* lastSlash = wcsrchr(modulePath, L'\\');
    if (!lastSlash) {
        return false;
    }
    const ptrdiff_t directoryStart = (modulePath[0] && modulePath[1] == L':') ? 2 : 0;
    if (lastSlash - modulePath - directoryStart + 1 > 256) {
        return false;
    }
    if (_wsplitpath_s(modulePath, drive, 4, directory, 257, nullptr, 0, nullptr, 0) != 0 || directory[0] == L'\0') {
        return false;
    }
    _snwprintf_s(s_system.ProgramDirectory, kPathCapacity, _TRUNCATE, L"%ls%ls", drive, directory);
    return true;
}

bool FindProgramDirectory()
{
    wchar_t modulePath[MAX_PATH + 1] = {};
    const DWORD copied = GetModuleFileNameW(nullptr, modulePath, MAX_PATH + 1);
    return ProgramDirectoryFromModulePath(modulePath, copied, MAX_PATH + 1);
}

bool LoadSettings()
{
    // Without its own folder the program would put its settings into the
    // Windows folder and look for its other files in the current folder.
    if (!FindProgramDirectory()) {
        return false;
    }

    wchar_t userName[kUserNameCapacity] = {};
    DWORD size = kUserNameCapacity;
    if (!GetUserNameW(userName, &size)) {
        userName[0] = L'\0';
    }
    wchar_t directory[kPathCapacity];
    wcsncpy_s(directory, s_system.ProgramDirectory, _TRUNCATE);
    UseProgramFolder(directory, userName);
    ReadSettings();
    return true;
}

void ReadSettings()
{
    const wchar_t* file = s_system.SettingsFilePath;
    AppSettings& s = s_system.Settings;
    s.NO_TITLE = static_cast<int>(GetPrivateProfileIntW(kSectionOption, L"NO_TITLE", 0, file));
    s.APPLY_AT_STARTUP = static_cast<int>(GetPrivateProfileIntW(kSectionOption, L"APPLY_AT_STARTUP", 0, file));
    s.VIRTUAL_DESKTOP = static_cast<int>(GetPrivateProfileIntW(kSectionOption, L"VIRTUAL_DESKTOP", 0, file));
    s.MULTIPLE_STARTUP = static_cast<int>(GetPrivateProfileIntW(kSectionOption, L"MULTIPLE_STARTUP", 1, file));
    s.AUTO_APPLY = static_cast<int>(GetPrivateProfileIntW(kSectionOption, L"AUTO_APPLY", 0, file));
    s.PIN_HOTKEY = static_cast<int>(GetPrivateProfileIntW(kSectionOption, L"PIN_HOTKEY", 0, file));
    s.LIFT_HOTKEY = static_cast<int>(GetPrivateProfileIntW(kSectionOption, L"LIFT_HOTKEY", 0, file));
    s.CURRENT = static_cast<int>(GetPrivateProfileIntW(kSectionKeywordSet, L"CURRENT", 0, file));
    if (s.CURRENT < 0 || s.CURRENT > 9) {
        s.CURRENT = 0;
    }
}

void PrepareSettingsFile()
{
    HANDLE file = CreateFileW(s_system.SettingsFilePath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // It exists already, or cannot be made: the write that follows tells.
        return;
    }
    static const unsigned char kUtf16Mark[] = {0xFF, 0xFE};
    DWORD written = 0;
    const BOOL ok = WriteFile(file, kUtf16Mark, sizeof kUtf16Mark, &written, nullptr);
    CloseHandle(file);
    if (!ok || written != sizeof kUtf16Mark) {
        DeleteFileW(s_system.SettingsFilePath);
    }
}

bool WriteSettingsValue(const wchar_t* section, const wchar_t* key, const wchar_t* value)
{
    PrepareSettingsFile();
    return WritePrivateProfileStringW(section, key, value, s_system.SettingsFilePath) != FALSE;
}

static BOOL WriteIntSetting(const wchar_t* section, const wchar_t* key, int value, wchar_t* buffer)
{
    _itow_s(value, buffer, kPathCapacity, 10);
    return WritePrivateProfileStringW(section, key, buffer, s_system.SettingsFilePath);
}

void SaveSettings()
{
    wchar_t buffer[kPathCapacity] = {};
    const AppSettings& s = s_system.Settings;
    PrepareSettingsFile();

    // Only the first write tells whether the file can be written at all.
    if (!WriteIntSetting(kSectionOption, L"NO_TITLE", s.NO_TITLE, buffer)) {
        _snwprintf_s(buffer, kPathCapacity, _TRUNCATE, LOWPANE_TEXT_SETTINGS_WRITE_FAILED, s_system.SettingsFilePath);
        MessageBoxW(nullptr, buffer, LOWPANE_TEXT_ERROR_CAPTION, MB_ICONERROR);
        return;
    }
    WriteIntSetting(kSectionOption, L"APPLY_AT_STARTUP", s.APPLY_AT_STARTUP, buffer);
    WriteIntSetting(kSectionOption, L"VIRTUAL_DESKTOP", s.VIRTUAL_DESKTOP, buffer);
    WriteIntSetting(kSectionOption, L"MULTIPLE_STARTUP", s.MULTIPLE_STARTUP, buffer);
    WriteIntSetting(kSectionOption, L"AUTO_APPLY", s.AUTO_APPLY, buffer);
    WriteIntSetting(kSectionOption, L"PIN_HOTKEY", s.PIN_HOTKEY, buffer);
    WriteIntSetting(kSectionOption, L"LIFT_HOTKEY", s.LIFT_HOTKEY, buffer);
    WriteIntSetting(kSectionKeywordSet, L"CURRENT", s.CURRENT, buffer);
}
