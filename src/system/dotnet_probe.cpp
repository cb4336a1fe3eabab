#include "system/dotnet_probe.h"

bool IsDotNet6Installed()
{
    return false;
}

void CheckDotNetAtStartup(HWND)
{
}
