#include "pinning/foreign_calls.h"

#include <new>

#include "pinning/desktop_attach.h"

bool g_foreignJobsInline = false;

namespace {

// The calls need little stack; hundreds of hung windows must not reserve
// the program's large default for each worker.
constexpr SIZE_T kWorkerStack = 256 * 1024;

bool GoOnUnlessStopped(HWND, void* context)
{
    return InterlockedCompareExchange(&static_cast<ForeignJob*>(context)->stop, 0, 0) == 0;
}

void Execute(ForeignJob* job)
{
    switch (job->kind) {
    case ForeignJobKind::Attach:
        job->attachResult = AttachToDesktop(job->entry.handle, GoOnUnlessStopped, job);
        break;
    case ForeignJobKind::Detach:
        DetachFromDesktop(job->entry);
        break;
    case ForeignJobKind::Move:
        MoveToDesktopHost(job->entry.handle, job->host);
        break;
    case ForeignJobKind::Raise:
        KeepAboveWallpaper(job->entry.handle, job->host);
        break;
    }
    InterlockedExchange(&job->finished, 1);
    SetEvent(job->done);
}

DWORD WINAPI RunJob(LPVOID context)
{
    ForeignJob* job = static_cast<ForeignJob*>(context);
    Execute(job);
    ReleaseForeignJob(job);
    return 0;
}

}  // namespace

ForeignJob* StartForeignJob(ForeignJobKind kind, const RegisteredWindow& entry, HWND host)
{
    ForeignJob* job = new (std::nothrow) ForeignJob();
    if (!job) {
        return nullptr;
    }
    job->kind = kind;
    job->entry = entry;
    job->host = host;
    job->references = 1;
    job->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A window of this thread has no other program to wait for.
    const bool ours = GetWindowThreadProcessId(entry.handle, nullptr) == GetCurrentThreadId();
    if (!g_foreignJobsInline && !ours && job->done) {
        InterlockedIncrement(&job->references);
        HANDLE thread = CreateThread(nullptr, kWorkerStack, RunJob, job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread) {
            CloseHandle(thread);
            return job;
        }
        InterlockedDecrement(&job->references);
    }
    // No thread to be had: the old way, waiting as long as it takes.
    Execute(job);
    return job;
}

bool ForeignJobDone(const ForeignJob* job)
{
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&job->finished), 0, 0) != 0;
}

bool WaitForForeignJob(ForeignJob* job, DWORD deadline)
{
    const DWORD start = GetTickCount();
    while (!ForeignJobDone(job)) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= deadline || !job->done) {
            return ForeignJobDone(job);
        }
        // Sent messages only, as SendMessage itself would handle while it
        // waits: a program that is waiting for Lowpane gets its answer.
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &job->done, deadline - spent, QS_SENDMESSAGE, 0);
        if (woken == WAIT_OBJECT_0 + 1) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        } else if (woken == WAIT_FAILED) {
            Sleep(1);
        }
    }
    return true;
}

void StopForeignJob(ForeignJob* job)
{
    InterlockedExchange(&job->stop, 1);
}

void RetainForeignJob(ForeignJob* job)
{
    InterlockedIncrement(&job->references);
}

void ReleaseForeignJob(ForeignJob* job)
{
    if (job && InterlockedDecrement(&job->references) == 0) {
        if (job->done) {
            CloseHandle(job->done);
        }
        delete job;
    }
}
