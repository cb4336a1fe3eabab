#include "pinning/finish_giving_back.h"

#include <wchar.h>

#include <vector>

#include "pinning/foreign_calls.h"
#include "pinning/pinned_record.h"
#include "pinning/window_answers.h"
#include "pinning/window_identity.h"

namespace {

constexpr wchar_t kFinishingProperty[] = L"LowpaneBeingFinished";
// The ending process is gone within its own 3 s; a hung end is not waited out.
constexpr DWORD kEndingProcessWait = 5000;
constexpr DWORD kLookEvery = 100;
// A window whose program does not answer holds a worker until it does: a
// few are kept for the windows that answer.
constexpr int kWorkersForHungWindows = kMaxForeignWorkers - 4;

bool FormatMutexName(wchar_t* name, size_t capacity, DWORD processId)
{
    return _snwprintf_s(name, capacity, _TRUNCATE, L"Local\\LowpaneFinishing_%lu", processId) > 0;
}

struct LeftWindow {
    RegisteredWindow entry;
    ForeignJobId job;
};

void WriteLeft(const std::vector<LeftWindow>& left)
{
    std::vector<RegisteredWindow> entries;
    for (const LeftWindow& window : left) {
        entries.push_back(window.entry);
    }
    WritePinnedRecordLines(entries.data(), static_cast<int>(entries.size()));
}

void LetGo(HWND window)
{
    if (IsWindow(window)) {
        RemovePropW(window, kFinishingProperty);
    }
}

void WaitForTheEndOf(DWORD processId)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (process) {
        WaitForSingleObject(process, kEndingProcessWait);
        CloseHandle(process);
    }
}

// The record's windows, taken over. One that looks untouched is kept only
// while its program does not answer: a call cut short by the end may still
// be carried out once it does.
std::vector<LeftWindow> TakeOver(DWORD endingProcessId)
{
    const HANDLE lock = LockRecordsOfThisFolder();
    // Only the ended process's: the records of other Lowpanes that are gone
    // are the next start's.
    const RecordedWindows found = FindRecordedWindows(endingProcessId);
    std::vector<LeftWindow> left;
    for (const RegisteredWindow& entry : found.windows) {
        left.push_back(LeftWindow{entry, 0});
    }
    for (const RegisteredWindow& entry : found.cutShort) {
        left.push_back(LeftWindow{entry, 0});
    }
    std::vector<HWND> untouched;
    for (const RegisteredWindow& entry : found.untouched) {
        untouched.push_back(entry.handle);
    }
    WaitBudget budget = StartBudget(kAnswerTimeout);
    AskTogether(&budget, untouched.data(), static_cast<int>(untouched.size()));
    for (const RegisteredWindow& entry : found.untouched) {
        if (!Answers(&budget, entry.handle)) {
            left.push_back(LeftWindow{entry, 0});
        }
    }
    WriteLeft(left);
    ForgetTakenRecords(found, left.empty());
    UnlockRecords(lock);
    for (const LeftWindow& window : left) {
        SetPropW(window.entry.handle, kFinishingProperty,
                 reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(GetCurrentProcessId())));
    }
    return left;
}

void TakeMessages(DWORD milliseconds)
{
    MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, 0);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

}  // namespace

bool FinisherRuns(DWORD processId)
{
    wchar_t name[64];
    if (processId == 0 || !FormatMutexName(name, ARRAYSIZE(name), processId)) {
        return false;
    }
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (!mutex) {
        return false;
    }
    CloseHandle(mutex);
    return true;
}

bool BeingFinishedElsewhere(HWND window)
{
    const DWORD finisher = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(GetPropW(window, kFinishingProperty)));
    return finisher != 0 && finisher != GetCurrentProcessId() && FinisherRuns(finisher);
}

bool StartFinisher()
{
    // The claim is made here, before this process ends: a mutex named after
    // it, a handle of which goes to the finisher, so that from now until the
    // finisher ends a start counts this record's writer as running.
    wchar_t name[64];
    if (!FormatMutexName(name, ARRAYSIZE(name), GetCurrentProcessId())) {
        return false;
    }
    HANDLE claim = CreateMutexW(nullptr, FALSE, name);
    if (!claim) {
        return false;
    }
    wchar_t program[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(nullptr, program, ARRAYSIZE(program));
    if (length == 0 || length >= ARRAYSIZE(program)) {
        return false;
    }
    // Only the program's own path, quoted, and a number: nothing of another program's text.
    wchar_t commandLine[MAX_PATH + 64];
    if (_snwprintf_s(commandLine, ARRAYSIZE(commandLine), _TRUNCATE, L"\"%ls\" %ls %lu", program,
                     LOWPANE_FINISH_SWITCH, GetCurrentProcessId()) < 0) {
        return false;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &started)) {
        CloseHandle(claim);
        return false;
    }
    // Never closed by the finisher: it lives as long as that process.
    HANDLE given = nullptr;
    DuplicateHandle(GetCurrentProcess(), claim, started.hProcess, &given, 0, FALSE, DUPLICATE_SAME_ACCESS);
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    // This process's own handle goes with it.
    return true;
}

int FinishGivingBack(DWORD endingProcessId)
{
    wchar_t name[64];
    HANDLE running = FormatMutexName(name, ARRAYSIZE(name), GetCurrentProcessId())
                         ? CreateMutexW(nullptr, FALSE, name)
                         : nullptr;
    // While it holds the windows but nobody knows: a start meanwhile would take them too.
    if (!running) {
        return 1;
    }
    WaitForTheEndOf(endingProcessId);
    FindPinnedRecordPath();
    std::vector<LeftWindow> left = TakeOver(endingProcessId);
    const DWORD start = GetTickCount();
    while (!left.empty() && GetTickCount() - start < kFinishFor) {
        bool changed = false;
        std::vector<HWND> idle;
        for (const LeftWindow& window : left) {
            if (!window.job) {
                idle.push_back(window.entry.handle);
            }
        }
        if (HWND active = GetForegroundWindow()) {
            idle.push_back(active);
        }
        WaitBudget budget = StartBudget(kLookEvery);
        AskTogether(&budget, idle.data(), static_cast<int>(idle.size()));
        for (size_t index = 0; index < left.size();) {
            LeftWindow& window = left[index];
            const HWND handle = window.entry.handle;
            if (window.job && ForeignJobDone(window.job)) {
                ForgetForeignJob(window.job);
                LetGo(handle);
                left.erase(left.begin() + static_cast<long>(index));
                changed = true;
                continue;
            }
            if (!window.job && (!IsWindow(handle) || !StillBelongsTo(window.entry))) {
                left.erase(left.begin() + static_cast<long>(index));
                changed = true;
                continue;
            }
            // One whose program does not answer gets its give-back queued at
            // its thread all the same: carried out the moment it answers,
            // right after any call of the ended Lowpane that it still holds.
            // One that answers waits, pinned and drawn, while its give-back
            // would wait for an active window that does not.
            const bool answers = !window.job && Answers(&budget, handle);
            if (!window.job && (answers ? !ActiveWindowHoldsGiveBack(&budget, handle)
                                        : ForeignWorkersRunning() < kWorkersForHungWindows)) {
                window.job = StartForeignJob(ForeignJobKind::Detach, window.entry);
            }
            ++index;
        }
        if (changed) {
            WriteLeft(left);
        }
        if (!left.empty()) {
            TakeMessages(kLookEvery);
        }
    }
    // What is left stays in the record, under this process's id: once it
    // has ended, the next start takes those windows back.
    for (const LeftWindow& window : left) {
        LetGo(window.entry.handle);
    }
    // A reader that holds the record keeps the last good one.
    WaitForPinnedRecordWriter(kRecordWriterExitWait);
    CloseHandle(running);
    return 0;
}
