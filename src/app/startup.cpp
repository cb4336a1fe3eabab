#include "app/startup.h"

#include <shellapi.h>
#include <stdlib.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/main_window.h"
#include "pinning/registered_windows.h"
#include "system/settings.h"
#include "system/windows_version.h"

bool AcquireInstanceMutex(HANDLE* mutex)
{
    // Not inheritable: a child of a probe that outlived us would keep the
    // name alive and refuse the next start.
    SECURITY_ATTRIBUTES attributes = {};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = nullptr;
    attributes.bInheritHandle = FALSE;
    *mutex = CreateMutexW(&attributes, FALSE, LOWPANE_INSTANCE_MUTEX_NAME);
    // A mutex that cannot be made at all counts as another instance.
    return !(*mutex && GetLastError() != ERROR_ALREADY_EXISTS);
}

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
            g_app.Settings.CURRENT = set;
            SaveSettings();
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

static void ShowStartupError(const wchar_t* text)
{
    MessageBoxW(nullptr, text, LOWPANE_TEXT_CAPTION, MB_ICONERROR);
}

static int RefuseStart(HANDLE mutex, const wchar_t* text)
{
    ShowStartupError(text);
    if (mutex) {
        CloseHandle(mutex);
    }
    return -1;
}

int RunLowpane(HINSTANCE instance)
{
    HANDLE mutex = nullptr;
    const bool anotherInstance = AcquireInstanceMutex(&mutex);
    g_app.Windows10OrLater = GetWindowsMajorVersion() >= 10 ? 1 : 0;
    if (!LoadSettings()) {
        return RefuseStart(mutex, LOWPANE_TEXT_PROGRAM_FOLDER_UNKNOWN);
    }

    if (g_app.Settings.MULTIPLE_STARTUP != 0 && anotherInstance) {
        return RefuseStart(mutex, LOWPANE_TEXT_SECOND_INSTANCE);
    }
    if (!RegisterMainWindowClass(instance)) {
        return RefuseStart(mutex, LOWPANE_TEXT_CLASS_FAILED);
    }
    MSG message = {};
    if (CreateMainWindow(instance)) {
        BOOL got;
        // GetMessageW gives -1 on an error; only 0 (WM_QUIT) ends the loop.
        while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
            if (got == -1) {
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    } else if (!g_app.Closing) {
        return RefuseStart(mutex, LOWPANE_TEXT_WINDOW_FAILED);
    }
    // Closed while it was being created (the exit chosen from the tray
    // during a message box of the start): it ends as at a normal exit.

    // Nothing walks the table any more. It holds only the windows that
    // could not be given back.
    FreeRegisteredWindowTable();
    if (mutex) {
        CloseHandle(mutex);
    }
    return static_cast<int>(message.wParam);
}
