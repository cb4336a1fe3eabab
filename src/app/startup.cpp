#include "app/startup.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/main_window.h"
#include "app/start_steps.h"
#include "pinning/registered_windows.h"
#include "system/settings.h"
#include "system/windows_version.h"

// What the end may still wait for calls on other programs' windows, within
// the 3 s an exit may take.
constexpr DWORD kSettleAtExit = 700;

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
    SetWindows10OrLater(GetWindowsMajorVersion() >= 10 ? 1 : 0);
    if (!LoadSettings()) {
        return RefuseStart(mutex, LOWPANE_TEXT_PROGRAM_FOLDER_UNKNOWN);
    }
    HandPinningItsSetUp();

    if (System().Settings.MULTIPLE_STARTUP != 0 && anotherInstance) {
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
    } else {
        return RefuseStart(mutex, LOWPANE_TEXT_WINDOW_FAILED);
    }

    // A call that waited for an answer of the closing window may end now.
    SettleBusyWindows(kSettleAtExit);
    WritePinnedRecord();
    // Nothing walks the table any more. It holds only the windows that
    // could not be given back.
    FreeRegisteredWindowTable();
    if (mutex) {
        CloseHandle(mutex);
    }
    return static_cast<int>(message.wParam);
}
