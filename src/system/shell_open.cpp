/*
 * Opens the target through the shell; failures are not reported back.
 */
#include "system/shell_open.h"

#include <shellapi.h>

void ShellOpen(HWND owner, const wchar_t* target)
{
    ShellExecuteW(owner, L"open", target, nullptr, nullptr, SW_SHOWNORMAL);
}
