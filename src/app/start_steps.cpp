#include "app/start_steps.h"

#include <shellapi.h>
#include <stdlib.h>
#include <wchar.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/session_end.h"
#include "app/tray_icon.h"
#include "keywords/apply_keywords.h"
#include "keywords/auto_apply.h"
#include "pinning/crash_give_back.h"
#include "pinning/pinned_record.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"
#include "system/dotnet_probe.h"
#include "system/settings.h"

int ParseCommandLineText(const wchar_t* commandLine)
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments) {
        return 0;
    }
    int result = 0;
    if (count >= 3) {
        const bool change = lstrcmpiW(arguments[1], L"/change") == 0;
        const bool apply = !change && lstrcmpiW(arguments[1], L"/apply") == 0;
        if (change || apply) {
            int set = _wtoi(arguments[2]);
            if (set < 0 || set > 9) {
                set = 0;
            }
            ChangeSetting(&AppSettings::CURRENT, set);
            result = apply ? 1 : 0;
        }
    }
    LocalFree(arguments);
    return result;
}

int ParseCommandLine()
{
    return ParseCommandLineText(GetCommandLineW());
}

void HandPinningItsSetUp()
{
    const SystemState& system = System();
    PinningSetUp setUp = {};
    wcsncpy_s(setUp.ProgramDirectory, system.ProgramDirectory, _TRUNCATE);
    wcsncpy_s(setUp.UserName, system.UserName, _TRUNCATE);
    setUp.VIRTUAL_DESKTOP = system.Settings.VIRTUAL_DESKTOP != 0 ? 1 : 0;
    setUp.Windows10OrLater = system.Windows10OrLater;
    SetUpPinning(setUp);
}

void StartPinnedRecord()
{
    FindPinnedRecordPath();
    InstallCrashGiveBack();
    TakeBackRecordedWindows();
}

static void FailTray(HWND window, const wchar_t* text)
{
    MessageBoxW(window, text, LOWPANE_TEXT_CAPTION, MB_ICONERROR);
    // Ends through the normal path: WM_CLOSE, WM_DESTROY, WM_QUIT.
    PostMessageW(window, WM_CLOSE, 0, 0);
}

// The steps of the start that show boxes and wait for other programs; the
// user may end the program from the tray during any of them.
void RunStartSteps(HWND window, bool iconAdded, const AppSettings& settingsAtStart)
{
    CheckDotNetAtStartup(window);
    if (ProgramIsClosing()) {
        return;
    }
    if (!iconAdded) {
        FailTray(window, LOWPANE_TEXT_TRAY_ADD_FAILED);
        return;
    }
    AskToBeToldFirstAtSessionEnd();
    // Windows a killed or crashed Lowpane left pinned come back into the
    // table before any keyword can pin them again.
    StartPinnedRecord();
    const int apply = ParseCommandLine();
    if (apply != 0 || settingsAtStart.APPLY_AT_STARTUP != 0) {
        ApplyKeywords(settingsAtStart.NO_TITLE != 0);
    }
    if (ProgramIsClosing()) {
        return;
    }
    SyncAutoApply(window);
}

