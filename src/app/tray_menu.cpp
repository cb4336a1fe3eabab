#include "app/tray_menu.h"

void ShowTrayMenu(HWND)
{
}

HMENU BuildTrayMenu()
{
    return CreatePopupMenu();
}
