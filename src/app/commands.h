// The command dispatch: one menu identifier, one operation.
#pragma once

#include <windows.h>

void DispatchCommand(HWND mainWindow, unsigned id);
