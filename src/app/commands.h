// The command dispatch: one menu identifier, one operation.
#pragma once

#include <windows.h>

enum class CommandKind { None, Fixed, KeywordSet, Candidate, Release, ToggleMinimize };

struct Command {
    CommandKind kind;
    unsigned item;  // the set, candidate or pinned window's place; 0 for the others
};

// The one decoder of identifiers, for menu choices and posted commands
// alike. `pinnedSpan` is the pinned span the identifiers were numbered with.
Command DecodeCommand(unsigned id, unsigned pinnedSpan);

void DispatchCommand(HWND mainWindow, unsigned id);
