#include "app/commands.h"

#include "app/app_state.h"
#include "app/command_ids.h"

void DispatchCommand(HWND mainWindow, unsigned id)
{
    if (id == kCmdExit) {
        PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    }
}
