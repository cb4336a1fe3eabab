// Windows major version from the shell's version banner.
#pragma once

// The first run of digits in "ver"'s output, or -1 when there is none.
int GetWindowsMajorVersion();

// The same reading of an already captured banner (exposed for tests).
int ParseWindowsMajorVersion(const wchar_t* banner);
