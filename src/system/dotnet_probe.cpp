#include "system/dotnet_probe.h"

#include <regex>
#include <sstream>
#include <string>

#include "system/system_state.h"
#include "system/console_capture.h"
#include "system/settings.h"
#include "system/system_texts.h"

namespace {

constexpr DWORD kListingCapacity = 8192;
const wchar_t kNotificationKey[] = L"DOTNET_NOTIFICATION";

}  // namespace

bool ListingHasDotNet6(const char* listing)
{
    // Any failure here (a number too large for an int, no memory) counts as
    // the runtime missing.
    try {
        std::istringstream lines{std::string(listing)};
        const std::regex desktopRuntime("WindowsDesktop\\D*(\\d+)", std::regex_constants::ECMAScript);
        std::string line;
        while (std::getline(lines, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, desktopRuntime)) {
                continue;
            }
            if (std::stoi(match.str(1), nullptr, 10) == 6) {
                return true;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool IsDotNet6Installed()
{
    char listing[kListingCapacity + 2];
    if (!RunAndCapture(L"cmd.exe /d /c dotnet --list-runtimes", listing, kListingCapacity)) {
        return false;
    }
    return ListingHasDotNet6(listing);
}

void CheckDotNetAtStartup(HWND mainWindow)
{
    if (System().Windows10OrLater == 0) {
        return;
    }
    if (GetPrivateProfileIntW(kSectionOthers, kNotificationKey, 1, System().SettingsFilePath) == 0) {
        return;
    }
    if (IsDotNet6Installed()) {
        return;
    }
    const int answer = MessageBoxW(mainWindow, LOWPANE_TEXT_DOTNET_MISSING, LOWPANE_TEXT_DOTNET_CAPTION,
                                   MB_YESNOCANCEL | MB_ICONINFORMATION);
    if (answer == IDNO) {
        WriteSettingsValue(kSectionOthers, kNotificationKey, L"0");
    }
}
