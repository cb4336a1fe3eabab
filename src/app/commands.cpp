/*
 * Carries out one command for the main window, which passes in the low word of WM_COMMAND.
 * DispatchCommand first takes the window lists the tray menu showed, if the command came from that
 * menu, and DecodeCommand then splits the identifier by range into a kind and a place. Fixed
 * commands go on to DispatchFixedCommand, while a numbered window is looked up by WindowOfCommand
 * and then pinned, released or minimized. The lists and the span used for decoding must come from
 * the same menu, or a place would name another window.
 */
#include "app/commands.h"

#include "app/about_dialog.h"
#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/lift_hotkey.h"
#include "app/main_window_ids.h"
#include "app/pin_hotkey.h"
#include "app/start_steps.h"
#include "app/tray_menu.h"
#include "keywords/apply_keywords.h"
#include "keywords/auto_apply.h"
#include "keywords/keyword_sets.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"
#include "resources/resource_ids.h"
#include "system/dotnet_probe.h"
#include "system/settings.h"
#include "system/startup_shortcut.h"

namespace {

// Any nonzero value counts as on, so the toggle goes to exactly 0 or 1.
void ToggleSetting(int AppSettings::*key)
{
    // The pointer to member lets one function flip any integer setting: a stored 5 becomes 0, and
    // 0 becomes 1.
    ChangeSetting(key, System().Settings.*key == 0 ? 1 : 0);
}

void RunModalDialog(HWND mainWindow, int templateId, DLGPROC procedure)
{
    // DialogBoxParamW runs its own message loop and returns only when the dialog is gone, so other
    // commands can arrive meanwhile. DispatchCommand reads this flag to refuse a second dialog. A
    // dialog that can't be created returns at once, and the flag is cleared just the same.
    g_app.ModalDialogOpen = 1;
    DialogBoxParamW(g_app.Instance, MAKEINTRESOURCEW(templateId), mainWindow, procedure, 0);
    g_app.ModalDialogOpen = 0;
}

// The commands 1001 to 1022; 1004 and 1005 carry no item.
void DispatchFixedCommand(HWND mainWindow, unsigned id)
{
    switch (id) {
    case kCmdExit:
        // Posted rather than sent, so this command has returned before the window starts to close.
        PostMessageW(mainWindow, WM_CLOSE, 0, 0);
        break;
    case kCmdHelpFile:
        OpenHelpFile(mainWindow);
        break;
    case kCmdAbout:
        RunModalDialog(mainWindow, IDD_ABOUT, AboutDlgProc);
        break;
    case kCmdToggleNoTitle:
        ToggleSetting(&AppSettings::NO_TITLE);
        break;
    case kCmdMinimizeAll:
        MinimizeAll();
        break;
    case kCmdUnregisterAll:
        UnregisterAll();
        break;
    case kCmdRestoreAll:
        RestoreAll();
        break;
    case kCmdApplyKeywords:
        ApplyKeywords(System().Settings.NO_TITLE != 0);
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
    case kCmdEditProgramKeywords:
        EditKeywordFile(KeywordKind::Program);
        break;
    case kCmdToggleApplyAtStartup:
        ToggleSetting(&AppSettings::APPLY_AT_STARTUP);
        break;
    case kCmdRenameKeywordSet:
        RunModalDialog(mainWindow, IDD_RENAME_SET, RenameSetDlgProc);
        break;
    case kCmdToggleVirtualDesktop:
        ToggleSetting(&AppSettings::VIRTUAL_DESKTOP);
        HandPinningItsSetUp();
        SyncCompanions();
        // The toggle above has already changed the setting, so this is true only when support was
        // just switched on. The result comes back later as kDotNetCheckedMessage.
        if (System().Settings.VIRTUAL_DESKTOP != 0) {
            StartDotNetCheck(mainWindow, kDotNetCheckedMessage);
        }
        break;
    case kCmdToggleMultipleStartup:
        ToggleSetting(&AppSettings::MULTIPLE_STARTUP);
        break;
    case kCmdToggleStartupShortcut:
        ToggleStartupShortcut();
        break;
    case kCmdToggleAutoApply:
        ToggleSetting(&AppSettings::AUTO_APPLY);
        SyncAutoApply(mainWindow);
        break;
    case kCmdTogglePinHotkey:
        // The hotkeys don't go through ToggleSetting, because their setting may become 1 only once
        // the key has really been taken.
        TogglePinHotkey(mainWindow);
        break;
    case kCmdToggleLiftHotkey:
        ToggleLiftHotkey(mainWindow);
        break;
    default:
        break;
    }
}

// The window a numbered item names: the one that menu showed, or for a
// command that came any other way, the one at that place now.
HWND WindowOfCommand(const Command& command, const TrayMenuWindows* shown)
{
    if (command.kind == CommandKind::Candidate) {
        if (!shown) {
            return CandidateAt(static_cast<int>(command.item));
        }
        // The item is unsigned, so one comparison bounds it: with three candidates shown, items 0
        // to 2 are read and 3 gives null, on which the caller does nothing.
        return command.item < static_cast<unsigned>(shown->candidateCount) ? shown->candidates[command.item] : nullptr;
    }
    // Release and ToggleMinimize both arrive here, since their places count through the same
    // pinned windows.
    if (!shown) {
        return PinnedWindowAt(static_cast<int>(command.item));
    }
    return command.item < static_cast<unsigned>(shown->registeredCount) ? shown->registered[command.item] : nullptr;
}

}  // namespace

Command DecodeCommand(unsigned id, unsigned pinnedSpan)
{
    // Tested from the highest range down, so the upper ranges need only their lower bound. With a
    // span of 10, kCmdRegisteredBase + 3 releases place 3 and kCmdRegisteredBase + 13 minimizes or
    // restores place 3.
    if (id >= kCmdRegisteredBase + pinnedSpan) {
        return Command{CommandKind::ToggleMinimize, id - kCmdRegisteredBase - pinnedSpan};
    }
    if (id >= kCmdRegisteredBase) {
        return Command{CommandKind::Release, id - kCmdRegisteredBase};
    }
    if (id >= kCmdCandidateBase) {
        return Command{CommandKind::Candidate, id - kCmdCandidateBase};
    }
    // Only 1100..1109 name a set; CURRENT must stay within 0..9.
    if (id >= kCmdKeywordSetBase && id < kCmdKeywordSetBase + kKeywordSetCount) {
        return Command{CommandKind::KeywordSet, id - kCmdKeywordSetBase};
    }
    // The item stays 0 because DispatchFixedCommand switches on the identifier itself.
    if (id >= kCmdFirstFixed && id <= kCmdLastFixed) {
        return Command{CommandKind::Fixed, 0};
    }
    // Identifiers in the gaps end here and do nothing, such as 1023, which lies between the fixed
    // commands and the sets.
    return Command{CommandKind::None, 0};
}

void DispatchCommand(HWND mainWindow, unsigned id)
{
    const TrayMenuWindows* shown = TakeMenuChoice(id);
    // Read now for a posted command: only a registration between menu and
    // command can change it.
    const unsigned pinnedSpan = shown ? shown->capacity : static_cast<unsigned>(RegisteredWindowCapacity());
    // The span has to be the menu's own. Had the menu been numbered with 10 and the table since
    // grown to 20, kCmdRegisteredBase + 13 would release place 13 instead of minimizing place 3.
    const Command command = DecodeCommand(id, pinnedSpan);
    switch (command.kind) {
    case CommandKind::Fixed:
        // A second dialog may not open from the menu inside the first one's loop.
        if (g_app.ModalDialogOpen && (id == kCmdAbout || id == kCmdRenameKeywordSet)) {
            return;
        }
        DispatchFixedCommand(mainWindow, id);
        break;
    case CommandKind::KeywordSet:
        // DecodeCommand has already bounded the item to 0 to 9.
        SelectKeywordSet(static_cast<int>(command.item));
        break;
    case CommandKind::Candidate:
        // Refused when it has been pinned, hidden or closed since.
        if (HWND window = WindowOfCommand(command, shown)) {
            RegisterWindow(window, PinBy::Hand);
        }
        break;
    case CommandKind::Release:
        // The user's release, whichever way it came: marked as such inside.
        if (HWND window = WindowOfCommand(command, shown)) {
            UnregisterWindow(window);
        }
        break;
    case CommandKind::ToggleMinimize:
        if (HWND window = WindowOfCommand(command, shown)) {
            ToggleMinimize(window);
        }
        break;
    case CommandKind::None:
        break;
    }
}
