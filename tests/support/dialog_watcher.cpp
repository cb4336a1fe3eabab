/*
 * Polls from a second thread for visible dialogs while the main thread sits in a modal call. New
 * boxes are recorded under the lock and then answered; seen() copies the record under the same
 * lock. The destructor signals the stop event and waits up to ten seconds for the thread before
 * freeing what it uses.
 */
#include "support/dialog_watcher.h"

#include "support/lowpane_process.h"
#include "support/test_support.h"

DialogWatcher::DialogWatcher(int button) : button_(button)
{
    // The lock and the event must exist before the thread starts, since Watch uses them.
    InitializeCriticalSection(&lock_);
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

DialogWatcher::~DialogWatcher()
{
    SetEvent(stop_);
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
    CloseHandle(stop_);
    DeleteCriticalSection(&lock_);
}

std::vector<SeenDialog> DialogWatcher::seen()
{
    EnterCriticalSection(&lock_);
    std::vector<SeenDialog> copy = seen_;
    LeaveCriticalSection(&lock_);
    return copy;
}

DWORD WINAPI DialogWatcher::Watch(LPVOID context)
{
    DialogWatcher* self = static_cast<DialogWatcher*>(context);
    std::vector<HWND> answered;
    // This wait is both the 20 ms pause between scans and the stop check.
    while (WaitForSingleObject(self->stop_, 20) == WAIT_TIMEOUT) {
        for (HWND box : TopLevelWindowsOf(GetCurrentProcessId(), L"#32770")) {
            if (!IsWindowVisible(box)) {
                continue;
            }
            bool known = false;
            for (HWND old : answered) {
                known = known || old == box;
            }
            // A window handle can come back for the next box once the old
            // one is gone: forget handles that no longer exist.
            if (known) {
                continue;
            }
            // Recorded before the press, which can close the box and let the main thread go on to
            // read seen().
            SeenDialog dialog = {WindowText(box), MessageBoxText(box)};
            EnterCriticalSection(&self->lock_);
            self->seen_.push_back(dialog);
            LeaveCriticalSection(&self->lock_);
            answered.push_back(box);
            PressDialogButton(box, self->button_);
        }
        std::vector<HWND> alive;
        for (HWND old : answered) {
            if (IsWindow(old)) {
                alive.push_back(old);
            }
        }
        answered.swap(alive);
    }
    return 0;
}
