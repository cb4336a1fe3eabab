// The application shell's own state: the main window, the tray icon, the
// menu and the dialogs. Everything in it belongs to the main thread. The
// other rooms keep their own state behind their operations (settings in
// system/settings.cpp, the table in pinning/registered_windows.cpp, …).
//
// Naming: members of the state records are PascalCase (settings keep their
// keys' spelling); process-wide variables start with g_, file-scope ones
// with s_.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "system/system_state.h"

// A key an option holds for the whole system (app/hotkey_option.h): whether
// it is held now, and for which window it was registered.
struct HeldHotkey {
    bool held;
    HWND window;
};


struct TrayClickState {
    HWND mainWindow;
    DWORD lastDoubleClick;  // GetTickCount()
    DWORD lastSingleClick;
    bool singleClickPending;  // the one-shot timer runs
    void (*singleClickAction)();  // null: restore every pinned window; tests count instead
};

// The about dialog's link, while the dialog is open.
struct AboutLinkState {
    HWND linkControl;
    HBRUSH linkBrush;
    COLORREF linkColour;
    HFONT normalLinkFont;
    HFONT underlinedLinkFont;
    WNDPROC previousLinkProc;
    HICON picture;  // the large icon at the dialog's scale; null while the template's own shows
};

struct TrayMenuWindows;

struct AppState {
    HINSTANCE Instance;
    UINT TaskbarCreatedMessage;
    // A burst of "TaskbarCreated" is one event: the first is handled, the
    // rest only noted, and handled once when they stop.
    DWORD TaskbarCreatedAt;       // GetTickCount() of the last one; 0 before the first
    bool TaskbarCreatedAgain;     // more came since the last was handled
    bool TaskbarCreatedHandling;  // its handling lets messages in
    TrayClickState TrayClicks;
    NOTIFYICONDATAW TrayIconData;

    int ModalDialogOpen;
    AboutLinkState AboutLink;

    DWORD TrayRestoreStarted;      // GetTickCount() when re-adding the icon first failed; 0 when not retrying
    wchar_t TrayBalloonText[256];  // waits until the icon is back; empty when none
    const wchar_t* TrayBalloonTitle;
    bool RecordTroubleTold;  // the balloon about an unwritable record, once per run

    bool Destroying;  // the main window is on its way out
    DWORD ExitBeganAt;  // GetTickCount() of the exit's close or destroy; 0 before

    HeldHotkey PinHotkey;   // Ctrl+Alt+D
    HeldHotkey LiftHotkey;  // Ctrl+Alt+F

    // The menu whose item is being carried out, and that item.
    const TrayMenuWindows* MenuChoiceShown;
    unsigned MenuChoiceId;

    // The windows the queries of the session's end gave back, to pin again
    // if the end is cancelled.
    std::vector<HWND> GivenBackForSessionEnd;

    // The start's steps decide with the settings as loaded at start, and
    // what the user or another program asks before they have run is
    // carried out after them, in order.
    AppSettings SettingsAtStart;
    bool StartStepsDone;
    std::vector<MSG> CommandsBeforeStart;
};

extern AppState g_app;
