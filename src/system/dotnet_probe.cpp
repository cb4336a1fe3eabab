#include "system/dotnet_probe.h"

#include <new>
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
        // The group takes the whole first run of digits after the name, so "WindowsDesktop.App
        // 10.0.6" yields 10, not 6.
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
    // RunAndCapture zeroes the two extra bytes, so the text stays terminated even with 8192 bytes
    // captured.
    char listing[kListingCapacity + 2];
    if (!RunAndCapture(L"cmd.exe /d /c dotnet --list-runtimes", listing, kListingCapacity)) {
        return false;
    }
    return ListingHasDotNet6(listing);
}

namespace {

// Set and cleared on the main thread only.
bool s_checkRunning = false;

struct CheckOrder {
    HWND mainWindow;
    UINT doneMessage;
};

// The notice only means something while the option it names is on.
bool NoticeWanted()
{
    const SystemState& system = System();
    if (system.Windows10OrLater == 0 || system.Settings.VIRTUAL_DESKTOP == 0) {
        return false;
    }
    return GetPrivateProfileIntW(kSectionOthers, kNotificationKey, 1, system.SettingsFilePath) != 0;
}

void ShowNotice(HWND mainWindow)
{
    const int answer = MessageBoxW(mainWindow, LOWPANE_TEXT_DOTNET_MISSING, LOWPANE_TEXT_DOTNET_CAPTION,
                                   MB_YESNOCANCEL | MB_ICONINFORMATION);
    if (answer == IDNO) {
        WriteSettingsValue(kSectionOthers, kNotificationKey, L"0");
    }
}

// The probe waits for dotnet to end, which the tray must not.
DWORD WINAPI CheckWorker(void* parameter)
{
    const CheckOrder order = *static_cast<CheckOrder*>(parameter);
    delete static_cast<CheckOrder*>(parameter);
    const bool installed = IsDotNet6Installed();
    PostMessageW(order.mainWindow, order.doneMessage, installed ? 1 : 0, 0);
    return 0;
}

}  // namespace

void CheckDotNetAtStartup(HWND mainWindow)
{
    if (!NoticeWanted() || IsDotNet6Installed()) {
        return;
    }
    ShowNotice(mainWindow);
}

void StartDotNetCheck(HWND mainWindow, UINT doneMessage)
{
    if (s_checkRunning || !NoticeWanted()) {
        return;
    }
    CheckOrder* order = new (std::nothrow) CheckOrder{mainWindow, doneMessage};
    if (!order) {
        return;
    }
    HANDLE thread = CreateThread(nullptr, 0, CheckWorker, order, 0, nullptr);
    if (!thread) {
        delete order;
        return;
    }
    CloseHandle(thread);
    s_checkRunning = true;
}

void FinishDotNetCheck(HWND mainWindow, bool installed)
{
    // The user may have unticked the option, or answered No, meanwhile.
    if (!installed && NoticeWanted()) {
        ShowNotice(mainWindow);
    }
    // Only now: a tick while the box is up starts no second one.
    s_checkRunning = false;
}

void ForgetDotNetCheck()
{
    s_checkRunning = false;
}
