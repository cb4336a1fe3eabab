// Menu command identifiers (the low word of WM_COMMAND's wParam), and the
// ranges that carry a number: a keyword set, a candidate, a pinned window.
#pragma once

constexpr unsigned kCmdExit = 1001;
constexpr unsigned kCmdHelpFile = 1002;
constexpr unsigned kCmdAbout = 1003;
constexpr unsigned kCmdToggleNoTitle = 1006;
constexpr unsigned kCmdMinimizeAll = 1007;
constexpr unsigned kCmdUnregisterAll = 1008;
constexpr unsigned kCmdRestoreAll = 1009;
constexpr unsigned kCmdApplyKeywords = 1010;
constexpr unsigned kCmdEditPlainKeywords = 1011;
constexpr unsigned kCmdEditWildcardKeywords = 1012;
constexpr unsigned kCmdEditRegexKeywords = 1013;
constexpr unsigned kCmdToggleApplyAtStartup = 1014;
constexpr unsigned kCmdRenameKeywordSet = 1015;
constexpr unsigned kCmdToggleVirtualDesktop = 1016;
constexpr unsigned kCmdToggleMultipleStartup = 1017;
constexpr unsigned kCmdToggleStartupShortcut = 1018;
constexpr unsigned kCmdToggleAutoApply = 1019;
constexpr unsigned kCmdTogglePinHotkey = 1020;
constexpr unsigned kCmdEditProgramKeywords = 1021;
constexpr unsigned kCmdToggleLiftHotkey = 1022;

constexpr unsigned kCmdFirstFixed = 1001;
constexpr unsigned kCmdLastFixed = 1022;

// "キーワード(&K)" → the sets: one item per set number 0..9.
constexpr unsigned kCmdKeywordSetBase = 1100;
constexpr unsigned kKeywordSetCount = 10;
// "ウィンドウ登録(&W)": one item per candidate index 0..255.
constexpr unsigned kCmdCandidateBase = 2000;
constexpr unsigned kCandidateCount = 256;
// "登録解除(&T)" then "最小化/元に戻す(&S)": one range each for the pinned
// windows in handle order. Each range is as long as the table's room when
// the menu was built (its pinned span), so the second starts where the
// first ends.
constexpr unsigned kCmdRegisteredBase = 2256;

constexpr unsigned ReleaseCommandId(unsigned item)
{
    return kCmdRegisteredBase + item;
}

constexpr unsigned ToggleMinimizeCommandId(unsigned item, unsigned pinnedSpan)
{
    return kCmdRegisteredBase + pinnedSpan + item;
}
