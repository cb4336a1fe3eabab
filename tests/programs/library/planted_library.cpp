// A library of our own that the tests plant beside a program, to see
// whether that program loads libraries from its own folder.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
