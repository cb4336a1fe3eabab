// The per-user INI file beside the executable.
#pragma once

#include <windows.h>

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

// Before a write: a settings file that does not exist yet is started as
// UTF-16LE (its byte-order mark alone), so the profile functions keep every
// character of a set name. A file made by them holds only the ANSI code page.
void PrepareSettingsFile();

// Section and key names as the file has them.
extern const wchar_t kSectionOption[];
extern const wchar_t kSectionKeywordSet[];
extern const wchar_t kSectionOthers[];
