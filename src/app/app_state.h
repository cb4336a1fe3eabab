// The one process-wide state record. Everything in it belongs to the main
// thread; the single-click thread only reads the last double-click tick.
#pragma once

#include <windows.h>
#include <shellapi.h>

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

// A pinned window and what it had before it was attached.
struct RegisteredWindow {
    HWND handle;
    LONG savedExStyle;
    LONG savedStyle;
    DWORD processId;            // a handle can be reused by another program's window
    WINDOWPLACEMENT placement;  // where and how it stood as a top-level window
};

constexpr int kRegisteredWindowGrowth = 512;

struct RegisteredWindowTable {
    RegisteredWindow* entries;  // process heap; null until the first registration
    int count;
    int capacity;  // always a multiple of kRegisteredWindowGrowth
};

constexpr int kMaxCandidates = 256;
constexpr int kWindowTextCapacity = 128;  // titles and class names

struct CandidateWindow {
    HWND handle;
    wchar_t title[kWindowTextCapacity];
    wchar_t className[kWindowTextCapacity];
};

struct CandidateList {
    CandidateWindow candidates[kMaxCandidates];
    int count;
};

struct TrayClickState;
typedef void (*SingleClickActionProc)(TrayClickState state);

struct TrayClickState {
    HWND mainWindow;
    DWORD lastDoubleClick;  // GetTickCount(); written by the main thread, read by the click thread
    DWORD lastSingleClick;
    SingleClickActionProc singleClickAction;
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

constexpr int kPathCapacity = 1024;
constexpr int kUserNameCapacity = 128;

struct AppState {
    AppSettings Settings;
    wchar_t ProgramDirectory[kPathCapacity];  // ends with a backslash
    wchar_t UserName[kUserNameCapacity];
    wchar_t SettingsFilePath[kPathCapacity];
    int Windows10OrLater;

    HINSTANCE Instance;
    UINT TaskbarCreatedMessage;
    TrayClickState TrayClicks;
    NOTIFYICONDATAW TrayIconData;

    int ModalDialogOpen;
    AboutLinkState AboutLink;

    RegisteredWindowTable Registered;
    CandidateList Candidates;
    wchar_t CompanionPath[kPathCapacity];

    wchar_t PinnedRecordPath[kPathCapacity];  // empty: no record is kept

    DWORD TrayRestoreStarted;      // GetTickCount() when re-adding the icon first failed; 0 when not retrying
    wchar_t TrayBalloonText[256];  // waits until the icon is back; empty when none

    int ApplyingKeywords;  // guards against a nested keyword pass
    int Closing;           // set at WM_CLOSE/WM_DESTROY: nothing is pinned any more
};

extern AppState g_app;

// Back to the start values (tests call it between cases). Frees the
// registered-window block if there is one; touches no window.
void ResetAppState();
