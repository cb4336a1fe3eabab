#include "app/startup.h"

#include <shellapi.h>
#include <wchar.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/main_window.h"
#include "app/start_steps.h"
#include "pinning/finish_giving_back.h"
#include "pinning/pinned_record.h"
#include "pinning/registered_windows.h"
#include "system/settings.h"
#include "system/windows_version.h"

// Until when, counted from the exit's start, the end may still wait for
// calls on other programs' windows: the process ends within 3 s, the
// finisher's start and the process's own end included.
constexpr DWORD kSettledBy = 2000;

// The finisher's command line: the switch and the ending process's id.
static bool IsFinisherRun(DWORD* endingProcessId)
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) {
        return false;
    }
    bool finisher = false;
    if (count == 3 && lstrcmpW(arguments[1], LOWPANE_FINISH_SWITCH) == 0) {
        wchar_t* end = nullptr;
        const unsigned long value = wcstoul(arguments[2], &end, 10);
        finisher = end && *end == L'\0' && end != arguments[2] && value != 0;
        *endingProcessId = static_cast<DWORD>(value);
    }
    LocalFree(arguments);
    return finisher;
}

static DWORD SettleBudget()
{
    const DWORD spent = g_app.ExitBeganAt != 0 ? GetTickCount() - g_app.ExitBeganAt : 0;
    return spent < kSettledBy ? kSettledBy - spent : 0;
}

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
    DWORD endingProcessId = 0;
    if (IsFinisherRun(&endingProcessId)) {
        // No instance mutex, no window, no settings written: only the
        // folder and the user, to find the record.
        if (!LoadSettings()) {
            return 1;
        }
        HandPinningItsSetUp();
        return FinishGivingBack(endingProcessId);
    }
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
    SettleBusyWindows(SettleBudget());
    WritePinnedRecord();
    // The finisher reads what this last rewrite leaves.
    WaitForPinnedRecordWriter(kRecordWriterExitWait);
    // What could not be given back is finished once its program answers,
    // after this process has ended.
    if (PinnedWindowCount() > 0 && PinnedRecordPath()[0] != L'\0') {
        StartFinisher();
    }
    // Nothing walks the table any more. It holds only the windows that
    // could not be given back.
    FreeRegisteredWindowTable();
    if (mutex) {
        CloseHandle(mutex);
    }
    return static_cast<int>(message.wParam);
}
