// The per-user INI file beside the executable.
#pragma once

#include <windows.h>

#include "system/system_state.h"

bool FindProgramDirectory();
// Sets ProgramDirectory from the running program's path as
// GetModuleFileNameW gave it (`copied` characters into a buffer of
// `capacity`); false, leaving it unchanged, when the path was cut or names
// no folder that fits.
bool ProgramDirectoryFromModulePath(const wchar_t* modulePath, DWORD copied, DWORD capacity);
// Fixes the program folder, the user name and the settings path, then reads.
// False, with nothing read, when the program's folder cannot be determined.
bool LoadSettings();
// Reads every AppSettings key from SettingsFilePath.
void ReadSettings();
void SaveSettings();

// The one writer of the settings: AppSettings' member `key` becomes
// `value` (an option toggled, the set chosen) and the file is written.
void ChangeSetting(int AppSettings::*key, int value);
// The same without writing the file (a start's own decisions, tests).
void SetSetting(int AppSettings::*key, int value);
void UseSettings(const AppSettings& settings);

// Where the program lives and who runs it: the settings file is
// <directory><user>_lowpane.ini. The directory ends with a backslash.
void UseProgramFolder(const wchar_t* directory, const wchar_t* userName);
// Another settings file than the one the folder gives (tests).
void UseSettingsFile(const wchar_t* path);
// Set once at start from the version probe.
void SetWindows10OrLater(int on);

// Back to the start values, the program-path cache included (tests).
void ResetSystemState();

// Before a write: a settings file that does not exist yet is started as
// UTF-16LE (its byte-order mark alone), so the profile functions keep every
// character of a set name. A file made by them holds only the ANSI code page.
void PrepareSettingsFile();
// Any other value of the file (a set's name, the notice's switch), written
// the same way; false when the file could not be written.
bool WriteSettingsValue(const wchar_t* section, const wchar_t* key, const wchar_t* value);

// Section and key names as the file has them.
extern const wchar_t kSectionOption[];
extern const wchar_t kSectionKeywordSet[];
extern const wchar_t kSectionOthers[];
