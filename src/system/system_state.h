// The system room's state: the settings file's values, where the program
// lives, who runs it and which Windows it runs on. It lives in
// settings.cpp, its one writer; everyone else reads it through System().
#pragma once

// Naming: members of the state records are PascalCase (settings keep their
// keys' spelling); file-scope variables start with s_.

// Settings kept in the INI file; named after their keys.
struct AppSettings {
    int NO_TITLE;
    int APPLY_AT_STARTUP;
    int VIRTUAL_DESKTOP;
    int MULTIPLE_STARTUP;
    int CURRENT;
    int AUTO_APPLY;
    int PIN_HOTKEY;
    int LIFT_HOTKEY;
};

constexpr int kPathCapacity = 1024;
constexpr int kUserNameCapacity = 128;

struct SystemState {
    AppSettings Settings;
    wchar_t ProgramDirectory[kPathCapacity];  // ends with a backslash
    wchar_t UserName[kUserNameCapacity];
    wchar_t SettingsFilePath[kPathCapacity];
    int Windows10OrLater;
};

// Read-only: the writers are the operations of settings.h.
const SystemState& System();
