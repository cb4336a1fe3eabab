// The per-user INI file beside the executable.
#pragma once

bool FindProgramDirectory();
// Fixes the program folder, the user name and the settings path, then reads.
void LoadSettings();
// Reads the five settings from SettingsFilePath.
void ReadSettings();
void SaveSettings();

// Section and key names as the file has them.
extern const wchar_t kSectionOption[];
extern const wchar_t kSectionKeywordSet[];
extern const wchar_t kSectionOthers[];
