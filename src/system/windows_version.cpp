#include "system/windows_version.h"

#include <limits.h>

#include <regex>
#include <string>

#include "system/console_capture.h"

int ParseWindowsMajorVersion(const wchar_t* banner)
{
    try {
        const std::wstring text(banner);
        const std::wregex digits(L"\\d+", std::regex_constants::ECMAScript);
        std::wsmatch match;
        if (!std::regex_search(text, match, digits)) {
            return -1;
        }
        // A run too long for an int is no version we know of.
        long long value = 0;
        for (wchar_t c : match.str(0)) {
            value = value * 10 + (c - L'0');
            if (value > INT_MAX) {
                return -1;
            }
        }
        return static_cast<int>(value);
    } catch (const std::exception&) {
        return -1;
    }
}

int GetWindowsMajorVersion()
{
    // 512 bytes of UTF-16 and room for the terminator.
    wchar_t banner[256 + 1];
    if (!RunAndCapture(L"cmd.exe /d /u /c ver.exe", banner, 512)) {
        return -1;
    }
    return ParseWindowsMajorVersion(banner);
}
