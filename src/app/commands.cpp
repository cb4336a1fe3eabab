#include "app/commands.h"

#include "app/about_dialog.h"
#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/pin_hotkey.h"
#include "app/tray_menu.h"
#include "keywords/apply_keywords.h"
#include "keywords/auto_apply.h"
#include "keywords/keyword_sets.h"
#include "pinning/companion.h"
#include "pinning/desktop_attach.h"
#include "pinning/registered_windows.h"
#include "resources/resource_ids.h"
#include "system/settings.h"
#include "system/startup_shortcut.h"

namespace {

// Any nonzero value counts as on, so the toggle goes to exactly 0 or 1.
void ToggleSetting(int* flag)
{
    *flag = *flag == 0 ? 1 : 0;
    SaveSettings();
}

void RunModalDialog(HWND mainWindow, int templateId, DLGPROC procedure)
{
    g_app.ModalDialogOpen = 1;
    DialogBoxParamW(g_app.Instance, MAKEINTRESOURCEW(templateId), mainWindow, procedure, 0);
    g_app.ModalDialogOpen = 0;
}

// The commands 1001 to 1020; 1004 and 1005 carry no item.
void DispatchFixedCommand(HWND mainWindow, unsigned id)
{
    AppSettings& settings = g_app.Settings;
    switch (id) {
    case kCmdExit:
        PostMessageW(mainWindow, WM_CLOSE, 0, 0);
        break;
    case kCmdHelpFile:
        OpenHelpFile(mainWindow);
        break;
    case kCmdAbout:
        RunModalDialog(mainWindow, IDD_ABOUT, AboutDlgProc);
        break;
    case kCmdToggleNoTitle:
        ToggleSetting(&settings.NO_TITLE);
        break;
    case kCmdMinimizeAll:
        MinimizeAll();
        break;
    case kCmdUnregisterAll:
        MarkAllReleasedByUser();
        UnregisterAll();
        break;
    case kCmdRestoreAll:
        RestoreAll();
        break;
    case kCmdApplyKeywords:
        ApplyKeywords();
        break;
    case kCmdEditPlainKeywords:
        EditKeywordFile(KeywordKind::Plain);
        break;
    case kCmdEditWildcardKeywords:
        EditKeywordFile(KeywordKind::Wildcard);
        break;
    case kCmdEditRegexKeywords:
        EditKeywordFile(KeywordKind::Regex);
        break;
    case kCmdToggleApplyAtStartup:
        ToggleSetting(&settings.APPLY_AT_STARTUP);
        break;
    case kCmdRenameKeywordSet:
        RunModalDialog(mainWindow, IDD_RENAME_SET, RenameSetDlgProc);
        break;
    case kCmdToggleVirtualDesktop:
        ToggleSetting(&settings.VIRTUAL_DESKTOP);
        SyncCompanions();
        break;
    case kCmdToggleMultipleStartup:
        ToggleSetting(&settings.MULTIPLE_STARTUP);
        break;
    case kCmdToggleStartupShortcut:
        ToggleStartupShortcut();
        break;
    case kCmdToggleAutoApply:
        ToggleSetting(&settings.AUTO_APPLY);
        SyncAutoApply(mainWindow);
        break;
    case kCmdTogglePinHotkey:
        TogglePinHotkey(mainWindow);
        break;
    default:
        break;
    }
}

// A window item chosen in a menu: the window that menu showed, looked up
// again; nothing when it is no longer there.
void DispatchMenuWindowCommand(const TrayMenuWindows& shown, unsigned id)
{
    if (id >= kCmdRegisteredBase) {
        const bool toggle = id >= kCmdRegisteredBase + shown.capacity;
        const unsigned item = id - kCmdRegisteredBase - (toggle ? shown.capacity : 0);
        if (item >= static_cast<unsigned>(shown.registeredCount)) {
            return;
        }
        const int index = FindRegisteredIndex(shown.registered[item]);
        if (index < 0) {
            return;
        }
        if (toggle) {
            ToggleMinimize(index);
        } else {
            UnregisterWindow(index);
        }
        return;
    }
    const unsigned item = id - kCmdCandidateBase;
    if (item < static_cast<unsigned>(shown.candidateCount)) {
        // Refused when it has been pinned, hidden or closed since.
        RegisterWindow(shown.candidates[item]);
    }
}

}  // namespace

void DispatchCommand(HWND mainWindow, unsigned id)
{
    const TrayMenuWindows* shown = TakeMenuChoice(id);
    if (shown && id >= kCmdCandidateBase) {
        DispatchMenuWindowCommand(*shown, id);
        return;
    }
    // A second dialog may not open from the menu inside the first one's loop.
    if (g_app.ModalDialogOpen && (id == kCmdAbout || id == kCmdRenameKeywordSet)) {
        return;
    }
    if (id >= kCmdFirstFixed && id <= kCmdLastFixed) {
        DispatchFixedCommand(mainWindow, id);
        return;
    }
    // Read now: only a registration between menu and command can change it.
    // UnregisterWindow and ToggleMinimize ignore an index outside the table.
    const unsigned capacity = static_cast<unsigned>(g_app.Registered.capacity);
    if (id >= kCmdRegisteredBase + capacity) {
        ToggleMinimize(static_cast<int>(id - kCmdRegisteredBase - capacity));
    } else if (id >= kCmdRegisteredBase) {
        const unsigned index = id - kCmdRegisteredBase;
        if (index < static_cast<unsigned>(g_app.Registered.count)) {
            MarkReleasedByUser(g_app.Registered.entries[index].handle);
        }
        UnregisterWindow(static_cast<int>(index));
    } else if (id >= kCmdCandidateBase) {
        // Any process may post WM_COMMAND: a slot past the list holds no
        // candidate of the last menu.
        const unsigned index = id - kCmdCandidateBase;
        if (index < static_cast<unsigned>(g_app.Candidates.count)) {
            RegisterWindow(g_app.Candidates.candidates[index].handle);
        }
    } else if (id >= kCmdKeywordSetBase) {
        // Only 1100..1109 name a set; CURRENT must stay within 0..9.
        const unsigned set = id - kCmdKeywordSetBase;
        if (set <= 9) {
            SelectKeywordSet(static_cast<int>(set));
        }
    }
}
