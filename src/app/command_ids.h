// Menu command identifiers (the low word of WM_COMMAND's wParam).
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

constexpr unsigned kCmdFirstFixed = 1001;
constexpr unsigned kCmdLastFixed = 1020;

constexpr unsigned kCmdKeywordSetBase = 1100;  // + set number 0..9
constexpr unsigned kCmdCandidateBase = 2000;   // + candidate index 0..255
constexpr unsigned kCmdRegisteredBase = 2256;  // + index: release; + capacity + index: minimize/restore
