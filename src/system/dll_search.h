// Where the program's process looks for libraries loaded by name.
#pragma once

// Libraries that the shell, COM and the shortcut code load by name come
// from the system folder only, never from the program's folder (writable by
// design) or the current folder. Where the system lacks the call for that
// (Windows 7 without its update), at least the current folder is left out.
// True when the search is restricted to the system folder.
bool RestrictDllSearchToSystemFolder();
