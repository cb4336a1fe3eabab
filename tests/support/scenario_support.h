// Whole-program scenarios: the real lowpane.exe in a scratch folder, driven
// only from outside through its tray notifications, its real popup menu,
// its dialogs and the files beside it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "support/lowpane_process.h"
#include "support/test_support.h"

// Tray notifications, as the shell sends them for icon 1.
void PostTrayClick(HWND mainWindow, UINT mouseMessage);
// A menu command the way a chosen item arrives.
void PostCommand(HWND mainWindow, unsigned id);

// The open "#32768" menu of a process, or null.
HWND VisibleMenuOf(DWORD processId);
// A key press posted to a window (down and up).
void PostKey(HWND window, UINT key);

// Opens the tray menu by a right click; the menu's window, or null.
HWND OpenTrayMenu(HWND mainWindow, DWORD processId);
// Types `keys` into an open menu; true once it has closed.
bool TypeIntoMenu(HWND menu, DWORD processId, const std::vector<UINT>& keys);
// Opens the tray menu and types `keys` into it; true when the menu opened
// and had closed again once the keys were taken.
bool ChooseFromTrayMenu(HWND mainWindow, DWORD processId, const std::vector<UINT>& keys);

// Where the program lists a window among its candidates: the same
// collection from the same screen, with the program's NO_TITLE setting.
int CandidateIndexOf(HWND window, bool noTitle = false);

bool IsPinnedTo(HWND window, HWND desktop);
// Top-level again.
bool IsReleased(HWND window);

// Keys that choose candidate `index` in "ウィンドウ登録(&W)", the first item.
std::vector<UINT> KeysForCandidate(int index);
// Keys that choose entry `index` of "登録解除(&T)", the second item.
std::vector<UINT> KeysForRelease(int index);
// Keys that choose the exit item, the last one.
std::vector<UINT> KeysForExit();
// Keys that choose item `item` of top-level submenu `submenu` (both from 0).
std::vector<UINT> KeysForSubmenuItem(int submenu, int item);

// Opens the menu and closes it at once: the program collects its
// candidates and drops closed windows, as every real opening does.
bool OpenAndCancelTrayMenu(HWND mainWindow, DWORD processId);

// The program answers messages (it is not hung in a loop).
bool Responds(HWND mainWindow, DWORD timeoutMilliseconds = 5000);

// Visible "#32770" windows of a process.
std::vector<HWND> VisibleDialogsOf(DWORD processId);

// A window's styles, to compare before pinning and after release.
struct WindowStyles {
    LONG style;
    LONG exStyle;
};
WindowStyles StylesOf(HWND window);
bool operator==(const WindowStyles& a, const WindowStyles& b);

// The program installed in a scratch folder, started, its main window found.
class ScenarioProgram {
public:
    explicit ScenarioProgram(const std::wstring& arguments = L"", bool start = true);
    // Starts it (when constructed with start = false, after preparing files).
    bool Start(const std::wstring& arguments = L"");

    const std::wstring& folder() const { return scratch_.path(); }
    const std::wstring& exe() const { return exe_; }
    std::wstring settingsFile() const;
    // The record of the pinned windows beside it.
    std::wstring pinnedRecordFile() const;
    // <user>_<set>_keyword.txt, _keyword_wc.txt, _keyword_re.txt.
    std::wstring keywordFile(int set, const wchar_t* suffix) const;
    int IniInt(const wchar_t* section, const wchar_t* key, int fallback = -100) const;
    std::wstring IniText(const wchar_t* section, const wchar_t* key, const wchar_t* fallback = L"<absent>") const;

    LowpaneProcess& process() { return *process_; }
    DWORD pid() const { return process_ ? process_->processId() : 0; }
    HWND main() const { return main_; }

    bool Choose(const std::vector<UINT>& keys) { return ChooseFromTrayMenu(main_, pid(), keys); }
    HWND OpenMenu() { return OpenTrayMenu(main_, pid()); }
    // Exit through the real menu's "終了(&X)"; true when the process ended with 0.
    bool ExitThroughMenu(DWORD timeoutMilliseconds = 60000);
    // Waits for the process to end, pumping this thread's messages; its exit
    // code, or kStillRunning.
    static constexpr int kStillRunning = -1000;
    int WaitForEnd(DWORD timeoutMilliseconds = 30000);
    // Ends it the way the task manager does: no message, no clean-up.
    bool Kill();
    // Makes it crash with an access violation that nothing in Lowpane
    // handles: a thread of its own that starts at an address holding no
    // code. True when that thread was started; WaitForEnd sees the end.
    bool Crash();

private:
    ScratchFolder scratch_;
    std::wstring exe_;
    std::unique_ptr<LowpaneProcess> process_;
    HWND main_ = nullptr;
};

// The attach's last call on the window is made: visible again under its
// new parent, with its layered attributes.
bool IsAttachOver(HWND window);

// Pins `window` by the candidate item's command (the menu opened and
// closed first, as the user's choice needs), or by choosing it in the real
// menu; true once its parent is `desktop` and its attach is over.
bool PinByCandidateCommand(ScenarioProgram& program, HWND window, HWND desktop);
bool PinThroughMenu(ScenarioProgram& program, HWND window, HWND desktop);

// The program's record, as it is on disk now, has a line for `window`.
bool RecordNames(const ScenarioProgram& program, HWND window);
