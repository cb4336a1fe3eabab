// The system room's part of the process-wide record: the settings file's
// values, where the program lives and who runs it.
#pragma once

// Naming: members of the state records are PascalCase (settings keep their
// keys' spelling); process-wide variables start with g_.

// Settings kept in the INI file; named after their keys.
struct AppSettings {
    int NO_TITLE;
    int APPLY_AT_STARTUP;
    int VIRTUAL_DESKTOP;
    int MULTIPLE_STARTUP;
    int CURRENT;
    int AUTO_APPLY;
    int PIN_HOTKEY;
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

// Handed over once at start (and at every reset of the whole record); the
// system room reaches its part only through it.
extern SystemState* g_system;
