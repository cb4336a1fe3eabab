/*
 * Builds the tray icon's popup menu afresh for each showing and sends off the choice made in it.
 * BuildTrayMenu collects the candidate windows, walks the pinned ones, reads the settings, and
 * notes in a TrayMenuWindows which window stands behind which item. ShowTrayMenu tracks the menu
 * and sends the chosen id as WM_COMMAND while g_app points at those notes; TakeMenuChoice hands
 * them out once, for that id only. This lets a choice act on the windows the user saw, even if the
 * lists changed while the menu was open. The notes must outlive the send and are freed after it.
 */
#include "app/tray_menu.h"

#include <shlwapi.h>
#include <wchar.h>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/lift_hotkey.h"
#include "app/menu_texts.h"
#include "app/pin_hotkey.h"
#include "keywords/keyword_sets.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"
#include "system/startup_shortcut.h"

namespace {

constexpr int kMenuTextCapacity = 512;
// Room left for the four characters "(&S)" or "(&n)" add to a set name.
constexpr int kMenuSetNameSize = 508;

// Travels through PruneClosedWindows as the callback's context. The menus and the notes are
// borrowed; `shown` may be null, and then nothing is noted.
struct RegisteredSubmenus {
    HMENU release;
    HMENU toggleMinimize;
    TrayMenuWindows* shown;
};

// Adds one pinned window to both submenus under the same index, so one entry in the notes serves
// its release item and its minimize item.
void AppendRegisteredWindow(int index, HWND window, void* context)
{
    const RegisteredSubmenus* submenus = static_cast<const RegisteredSubmenus*>(context);
    TrayMenuWindows* shown = submenus->shown;
    if (shown) {
        // An item that the notes cannot name is not offered.
        if (index >= shown->registeredRoom) {
            return;
        }
        shown->registered[index] = window;
        // The count is the highest noted index plus one: after index 2 it is 3.
        if (index >= shown->registeredCount) {
            shown->registeredCount = index + 1;
        }
    }
    // Read now, so the label shows the window's title of this moment.
    wchar_t title[kWindowTextCapacity] = {};
    wchar_t className[kWindowTextCapacity] = {};
    GetWindowTextW(window, title, kWindowTextCapacity);
    GetClassNameW(window, className, kWindowTextCapacity);
    wchar_t label[kWindowLabelCapacity] = {};
    FormatWindowLabel(title, className, label, kWindowLabelCapacity);

    // The toggle ids depend on the span as well as the index. The capacity noted when the build
    // began keeps one span for the whole menu, even if the table's capacity changes later.
    const unsigned span = shown ? shown->capacity : static_cast<unsigned>(RegisteredWindowCapacity());
    const unsigned item = static_cast<unsigned>(index);
    AppendMenuW(submenus->release, MF_STRING, ReleaseCommandId(item), label);
    AppendMenuW(submenus->toggleMinimize, MF_STRING, ToggleMinimizeCommandId(item, span), label);
}

// The loop index ties the three together: candidate 3 gets the id kCmdCandidateBase + 3 and its
// handle goes to shown->candidates[3]. The handles are copied, so the notes do not depend on the
// shared list staying as it is.
HMENU BuildCandidateSubmenu(TrayMenuWindows* shown)
{
    CollectCandidates(System().Settings.NO_TITLE != 0);
    HMENU submenu = CreatePopupMenu();
    const CandidateList& list = Candidates();
    for (int i = 0; i < list.count; ++i) {
        const CandidateWindow& candidate = list.candidates[i];
        if (shown) {
            shown->candidates[i] = candidate.handle;
            shown->candidateCount = i + 1;
        }
        wchar_t label[kWindowLabelCapacity] = {};
        FormatWindowLabel(candidate.title, candidate.className, label, kWindowLabelCapacity);
        AppendMenuW(submenu, MF_STRING, kCmdCandidateBase + i, label);
    }
    return submenu;
}

HMENU BuildKeywordSetSubmenu()
{
    HMENU submenu = CreatePopupMenu();
    for (int set = 0; set < 10; ++set) {
        wchar_t name[kMenuTextCapacity] = {};
        GetKeywordSetName(set, name, kMenuSetNameSize);
        wchar_t text[kMenuTextCapacity] = {};
        _snwprintf_s(text, kMenuTextCapacity, _TRUNCATE, LOWPANE_MENU_SET_ITEM_FORMAT, name, set);
        AppendMenuW(submenu, MF_STRING, kCmdKeywordSetBase + set, text);
    }
    // Works by position, so the ten sets must stay the first items, in order: CURRENT 3 marks the
    // fourth. An item inserted before them would shift the mark; the separator and the rename item
    // therefore follow.
    CheckMenuRadioItem(submenu, 0, 9, static_cast<UINT>(System().Settings.CURRENT), MF_BYPOSITION);
    AppendMenuW(submenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(submenu, MF_STRING, kCmdRenameKeywordSet, LOWPANE_MENU_RENAME_SET);
    return submenu;
}

HMENU BuildKeywordSubmenu()
{
    HMENU sets = BuildKeywordSetSubmenu();

    HMENU submenu = CreatePopupMenu();
    AppendMenuW(submenu, MF_STRING, kCmdApplyKeywords, LOWPANE_MENU_APPLY_KEYWORDS);
    AppendMenuW(submenu, MF_SEPARATOR, 0, nullptr);
    wchar_t name[kMenuTextCapacity] = {};
    GetKeywordSetName(System().Settings.CURRENT, name, kMenuSetNameSize);
    wchar_t caption[kMenuTextCapacity] = {};
    _snwprintf_s(caption, kMenuTextCapacity, _TRUNCATE, LOWPANE_MENU_SET_CAPTION_FORMAT, name);
    AppendMenuW(submenu, MF_POPUP, reinterpret_cast<UINT_PTR>(sets), caption);

    AppendMenuW(submenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(submenu, MF_STRING, kCmdEditPlainKeywords, LOWPANE_MENU_EDIT_PLAIN);
    AppendMenuW(submenu, MF_STRING, kCmdEditWildcardKeywords, LOWPANE_MENU_EDIT_WILDCARD);
    AppendMenuW(submenu, MF_STRING, kCmdEditRegexKeywords, LOWPANE_MENU_EDIT_REGEX);
    AppendMenuW(submenu, MF_STRING, kCmdEditProgramKeywords, LOWPANE_MENU_EDIT_PROGRAM);
    return submenu;
}

HMENU BuildCommandSubmenu()
{
    HMENU submenu = CreatePopupMenu();
    AppendMenuW(submenu, MF_STRING, kCmdUnregisterAll, LOWPANE_MENU_UNREGISTER_ALL);
    AppendMenuW(submenu, MF_STRING, kCmdRestoreAll, LOWPANE_MENU_RESTORE_ALL);
    AppendMenuW(submenu, MF_STRING, kCmdMinimizeAll, LOWPANE_MENU_MINIMIZE_ALL);
    return submenu;
}

// MF_UNCHECKED and MF_STRING are both 0, so an option that is off gives plain 0.
UINT CheckedIf(bool on)
{
    return MF_STRING | (on ? MF_CHECKED : MF_UNCHECKED);
}

// Asks the file system at each build instead of a stored setting, so a shortcut deleted by hand
// shows as unchecked. A path that cannot be found counts as no shortcut.
bool StartupShortcutExists()
{
    wchar_t path[MAX_PATH] = {};
    return StartupShortcutPath(path) && PathFileExistsW(path);
}

HMENU BuildSettingsSubmenu()
{
    const AppSettings& settings = System().Settings;
    HMENU submenu = CreatePopupMenu();
    AppendMenuW(submenu, CheckedIf(settings.NO_TITLE != 0), kCmdToggleNoTitle, LOWPANE_MENU_NO_TITLE);
    AppendMenuW(submenu, CheckedIf(settings.APPLY_AT_STARTUP != 0), kCmdToggleApplyAtStartup,
                LOWPANE_MENU_APPLY_AT_STARTUP);
    AppendMenuW(submenu, CheckedIf(settings.AUTO_APPLY != 0), kCmdToggleAutoApply, LOWPANE_MENU_AUTO_APPLY);
    // Checked only while the key is held: a key another program took at start stays unchecked.
    AppendMenuW(submenu, CheckedIf(PinHotkeyHeld()), kCmdTogglePinHotkey, LOWPANE_MENU_PIN_HOTKEY);
    AppendMenuW(submenu, CheckedIf(LiftHotkeyHeld()), kCmdToggleLiftHotkey, LOWPANE_MENU_LIFT_HOTKEY);
    if (System().Windows10OrLater) {
        AppendMenuW(submenu, CheckedIf(settings.VIRTUAL_DESKTOP != 0), kCmdToggleVirtualDesktop,
                    LOWPANE_MENU_VIRTUAL_DESKTOP);
    }
    AppendMenuW(submenu, CheckedIf(settings.MULTIPLE_STARTUP != 0), kCmdToggleMultipleStartup,
                LOWPANE_MENU_MULTIPLE_STARTUP);
    AppendMenuW(submenu, CheckedIf(StartupShortcutExists()), kCmdToggleStartupShortcut,
                LOWPANE_MENU_STARTUP_SHORTCUT);
    return submenu;
}

HMENU BuildHelpSubmenu()
{
    HMENU submenu = CreatePopupMenu();
    AppendMenuW(submenu, MF_STRING, kCmdHelpFile, LOWPANE_MENU_README);
    AppendMenuW(submenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(submenu, MF_STRING, kCmdAbout, LOWPANE_MENU_ABOUT);
    return submenu;
}

// The submenu belongs to `menu` from here on: destroying the parent destroys it too, so it must
// not be destroyed separately.
void AppendSubmenu(HMENU menu, HMENU submenu, const wchar_t* text)
{
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), text);
}

}  // namespace

void ShowTrayMenu(HWND mainWindow)
{
    POINT cursor = {};
    // Read before the build, so the menu opens where the pointer was at the click, however long
    // collecting the windows takes.
    GetCursorPos(&cursor);
    TrayMenuWindows shown = {};
    HMENU menu = BuildTrayMenu(&shown);
    // Without this the menu does not close when the user clicks elsewhere.
    SetForegroundWindow(mainWindow);
    // The choice comes back here rather than through the queue, so it is
    // carried out with this menu's windows, whatever ran inside its loop.
    const UINT id = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, cursor.x, cursor.y, 0, mainWindow, nullptr));
    // 0 means the menu was dismissed without a choice. The main window may also have been
    // destroyed inside the menu's own message loop.
    if (id != 0 && IsWindow(mainWindow)) {
        // Another menu may be shown while an outer choice is still being handled. The outer values
        // are put back afterwards, which also keeps g_app from pointing at this function's local
        // notes once it returns.
        const TrayMenuWindows* outerShown = g_app.MenuChoiceShown;
        const unsigned outerId = g_app.MenuChoiceId;
        g_app.MenuChoiceShown = &shown;
        g_app.MenuChoiceId = id;
        // Sent, not posted: the handler must finish while `shown` is still alive.
        SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        g_app.MenuChoiceShown = outerShown;
        g_app.MenuChoiceId = outerId;
    }
    DestroyMenu(menu);
    FreeTrayMenuWindows(&shown);
}

// Frees the array of handles, not the windows. The fields are reset, so a second call does
// nothing.
void FreeTrayMenuWindows(TrayMenuWindows* shown)
{
    if (shown->registered) {
        HeapFree(GetProcessHeap(), 0, shown->registered);
    }
    shown->registered = nullptr;
    shown->registeredCount = 0;
    shown->registeredRoom = 0;
}

// Clears the pointer, so the same choice cannot be taken twice. A different id gets null and
// leaves the choice in place. The result is valid only until ShowTrayMenu's send returns.
const TrayMenuWindows* TakeMenuChoice(unsigned id)
{
    if (!g_app.MenuChoiceShown || g_app.MenuChoiceId != id) {
        return nullptr;
    }
    const TrayMenuWindows* shown = g_app.MenuChoiceShown;
    g_app.MenuChoiceShown = nullptr;
    return shown;
}

// `shown` may be null for a menu without notes. Otherwise pass it zeroed or freed, since an array
// it still held would be overwritten, and release it with FreeTrayMenuWindows. The caller destroys
// the returned menu.
HMENU BuildTrayMenu(TrayMenuWindows* shown)
{
    HMENU candidates = BuildCandidateSubmenu(shown);

    RegisteredSubmenus registered = {CreatePopupMenu(), CreatePopupMenu(), shown};
    if (shown) {
        // The capacity and the room must be set before the walk below, because
        // AppendRegisteredWindow reads both.
        shown->capacity = static_cast<unsigned>(RegisteredWindowCapacity());
        shown->registeredCount = 0;
        shown->registeredRoom = 0;
        const int pinned = PinnedWindowCount();
        if (pinned > 0) {
            const SIZE_T bytes = static_cast<SIZE_T>(pinned) * sizeof(HWND);
            shown->registered = static_cast<HWND*>(HeapAlloc(GetProcessHeap(), 0, bytes));
            // With 3 pinned windows the room is 3: indexes 0 to 2 are offered and 3 is left out.
            // If the allocation fails the room is 0, and the menu opens with both window submenus
            // empty.
            shown->registeredRoom = shown->registered ? pinned : 0;
        }
    }
    PruneClosedWindows(AppendRegisteredWindow, &registered);

    HMENU keywords = BuildKeywordSubmenu();
    HMENU commands = BuildCommandSubmenu();
    HMENU settings = BuildSettingsSubmenu();
    HMENU help = BuildHelpSubmenu();

    HMENU menu = CreatePopupMenu();
    AppendSubmenu(menu, candidates, LOWPANE_MENU_REGISTER_WINDOW);
    AppendSubmenu(menu, registered.release, LOWPANE_MENU_UNREGISTER_WINDOW);
    AppendSubmenu(menu, registered.toggleMinimize, LOWPANE_MENU_TOGGLE_MINIMIZE);
    AppendSubmenu(menu, keywords, LOWPANE_MENU_KEYWORD);
    AppendSubmenu(menu, commands, LOWPANE_MENU_COMMAND);
    AppendSubmenu(menu, settings, LOWPANE_MENU_SETTINGS);
    AppendSubmenu(menu, help, LOWPANE_MENU_HELP);
    AppendMenuW(menu, MF_STRING, kCmdExit, LOWPANE_MENU_EXIT);
    return menu;
}
