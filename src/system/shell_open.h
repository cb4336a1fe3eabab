// Hands a file or web address to the shell's "open" verb.
#pragma once

#include <windows.h>

void ShellOpen(HWND owner, const wchar_t* target);
