// The one process-wide state record. Everything in it belongs to the main
// thread. It is made of the rooms' own records, declared in their rooms and
// handed to them at start (BindRoomStates); the application shell's own
// state stands beside them.
//
// Naming: members of the state records are PascalCase (settings keep their
// keys' spelling); process-wide variables start with g_.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "keywords/keyword_state.h"
#include "pinning/pinning_state.h"
#include "system/system_state.h"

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
    SystemState System;
    PinningState Pinning;
    KeywordState Keywords;

    HINSTANCE Instance;
    UINT TaskbarCreatedMessage;
    TrayClickState TrayClicks;
    NOTIFYICONDATAW TrayIconData;

    int ModalDialogOpen;
    AboutLinkState AboutLink;

    DWORD TrayRestoreStarted;      // GetTickCount() when re-adding the icon first failed; 0 when not retrying
    wchar_t TrayBalloonText[256];  // waits until the icon is back; empty when none
    const wchar_t* TrayBalloonTitle;
    bool RecordTroubleTold;  // the balloon about an unwritable record, once per run

    bool Destroying;  // the main window is on its way out

    bool PinHotkeyHeld;
    HWND PinHotkeyWindow;  // the window the key was registered for

    // The menu whose item is being carried out, and that item.
    const TrayMenuWindows* MenuChoiceShown;
    unsigned MenuChoiceId;

    // The windows the queries of the session's end gave back, to pin again
    // if the end is cancelled.
    std::vector<HWND> GivenBackForSessionEnd;
};

extern AppState g_app;

// Hands each room its part of g_app.
void BindRoomStates();
// Back to the start values (the test runner calls it before and after each
// case). Frees the registered-window block and the kept keyword files;
// touches no window.
void ResetAppState();
