#include "app/startup.h"
#include "system/dll_search.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // Before anything can load a library by name.
    RestrictDllSearchToSystemFolder();
    return RunLowpane(instance);
}
