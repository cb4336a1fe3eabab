// The per-user INI file beside the executable.
#pragma once

bool FindProgramDirectory();
// Fixes the program folder, the user name and the settings path, then reads.
void LoadSettings();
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
