#include "pinning/foreign_calls.h"

#include <new>
#include <vector>

#include "pinning/desktop_attach.h"
#include "pinning/shell_lift.h"
#include "pinning/lift_moves.h"

bool g_foreignJobsInline = false;

namespace {

// The calls need little stack; hundreds of hung windows must not reserve
// the program's large default for each worker.
constexpr SIZE_T kWorkerStack = 256 * 1024;
// Each worker holds a thread of the program for as long as its window's
// program does not answer; the rest wait their turn.
constexpr LONG kMaxWorkers = kMaxForeignWorkers;
// How long a worker tries to post its end to a queue that is full.
constexpr int kReportTries = 100;
constexpr DWORD kReportRetryDelay = 50;

struct ForeignJob {
    // The input, fixed before the worker starts.
    ForeignJobId id;
    ForeignJobKind kind;
    RegisteredWindow entry;  // the window, and for a detach what it gets back
    HWND host;               // where a move or a raise puts it
    DWORD windowThread;      // the thread that carries the calls out
    HWND receiver;           // told by a posted message when the job is over
    UINT message;
    // Between the threads.
    volatile LONG stop;      // set by the main thread: an attach stops before its next step
    volatile LONG finished;  // set by the worker once the calls are over
    HANDLE done;             // signalled with it, before the report: the wait ends then
    // The main thread's own.
    HANDLE thread;  // null when the job ran on the main thread, or has not started
    bool waiting;   // queued: no worker yet, nothing done to the window
    bool ranNothing;  // ended while queued: the window was never touched
    bool forgotten;
};

// The main thread's list of jobs; a job leaves it once forgotten and its
// worker has ended, so that no worker ever writes freed memory.
std::vector<ForeignJob*> s_jobs;
HWND s_receiver = nullptr;
UINT s_message = 0;
ForeignJobId s_lastId = 0;
// Workers alive; each one lowers it as its very last step.
volatile LONG s_liveWorkers = 0;

bool GoOnUnlessStopped(HWND, void* context)
{
    return InterlockedCompareExchange(&static_cast<ForeignJob*>(context)->stop, 0, 0) == 0;
}

void Execute(ForeignJob* job)
{
    switch (job->kind) {
    case ForeignJobKind::Attach:
        AttachToDesktop(job->entry.handle, GoOnUnlessStopped, job);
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
    case ForeignJobKind::LiftForShell:
        LiftOffHost(job->entry.handle);
        break;
    case ForeignJobKind::Lift:
        LiftFromDesktop(job->entry);
        break;
    case ForeignJobKind::Sink:
        SinkToDesktop(job->entry, job->host);
        break;
    }
    InterlockedExchange(&job->finished, 1);
    if (job->done) {
        SetEvent(job->done);
    }
}

DWORD WINAPI RunJob(LPVOID context)
{
    ForeignJob* job = static_cast<ForeignJob*>(context);
    Execute(job);
    // The last touch of the job: the main thread frees it only once this
    // thread has ended.
    // A full queue refuses a post for a moment: tried again for a while, as
    // long as the receiver exists.
    for (int tries = 0; job->receiver && tries < kReportTries; ++tries) {
        if (PostMessageW(job->receiver, job->message, job->id, reinterpret_cast<LPARAM>(job->entry.handle)) ||
            !IsWindow(job->receiver)) {
            break;
        }
        Sleep(kReportRetryDelay);
    }
    InterlockedDecrement(&s_liveWorkers);
    return 0;
}

bool IsDone(const ForeignJob* job)
{
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&job->finished), 0, 0) != 0;
}

bool WorkerEnded(const ForeignJob* job)
{
    return !job->thread || WaitForSingleObject(job->thread, 0) == WAIT_OBJECT_0;
}

// Frees what the main thread has done with and no worker touches any more.
void SweepForgottenJobs()
{
    size_t kept = 0;
    for (ForeignJob* job : s_jobs) {
        if (job->forgotten && WorkerEnded(job)) {
            if (job->thread) {
                CloseHandle(job->thread);
            }
            if (job->done) {
                CloseHandle(job->done);
            }
            delete job;
        } else {
            s_jobs[kept++] = job;
        }
    }
    s_jobs.resize(kept);
}

// A call on this thread's windows is under way: the thread carries out one
// call at a time, and one that has not finished speaks for its other windows.
bool ThreadRunsAJob(DWORD thread)
{
    for (const ForeignJob* job : s_jobs) {
        if (job->windowThread == thread && !job->waiting && !IsDone(job)) {
            return true;
        }
    }
    return false;
}

// Ends a queued job without a call: the window was never touched.
void EndUnstarted(ForeignJob* job)
{
    job->waiting = false;
    job->ranNothing = true;
    InterlockedExchange(&job->finished, 1);
    if (job->done) {
        SetEvent(job->done);
    }
    // Told as a worker would, so that the entry is finished by the report.
    if (!job->forgotten && job->receiver) {
        PostMessageW(job->receiver, job->message, job->id, reinterpret_cast<LPARAM>(job->entry.handle));
    }
}

bool StartWorker(ForeignJob* job)
{
    InterlockedIncrement(&s_liveWorkers);
    job->thread = CreateThread(nullptr, kWorkerStack, RunJob, job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!job->thread) {
        InterlockedDecrement(&s_liveWorkers);
        return false;
    }
    job->waiting = false;
    return true;
}

// In the order they came: each job whose window's thread has no call
// running, while there is room for a worker.
void StartWaitingJobs()
{
    for (size_t index = 0; index < s_jobs.size(); ++index) {
        ForeignJob* job = s_jobs[index];
        if (!job->waiting) {
            continue;
        }
        if (job->forgotten) {
            // Its window left the table: nothing is to be done to it any more.
            EndUnstarted(job);
            continue;
        }
        if (InterlockedCompareExchange(&s_liveWorkers, 0, 0) >= kMaxWorkers) {
            return;
        }
        if (ThreadRunsAJob(job->windowThread)) {
            continue;
        }
        if (!StartWorker(job) && InterlockedCompareExchange(&s_liveWorkers, 0, 0) == 0) {
            // No thread to be had at all: the old way, waiting as long as it takes.
            job->waiting = false;
            Execute(job);
        }
    }
}

void SweepAndStart()
{
    SweepForgottenJobs();
    StartWaitingJobs();
}

ForeignJob* Find(ForeignJobId id)
{
    if (id == 0) {
        return nullptr;
    }
    for (ForeignJob* job : s_jobs) {
        if (job->id == id && !job->forgotten) {
            return job;
        }
    }
    return nullptr;
}


}  // namespace

void ReportForeignJobsTo(HWND receiver, UINT message)
{
    s_receiver = receiver;
    s_message = message;
}

ForeignJobId StartForeignJob(ForeignJobKind kind, const RegisteredWindow& entry, HWND host)
{
    SweepAndStart();
    ForeignJob* job = new (std::nothrow) ForeignJob();
    if (!job) {
        return 0;
    }
    try {
        s_jobs.push_back(job);
    } catch (...) {
        delete job;
        return 0;
    }
    // Ids are never used again, so a late report of a forgotten job names nothing.
    if (++s_lastId == 0) {
        ++s_lastId;
    }
    job->id = s_lastId;
    job->kind = kind;
    job->entry = entry;
    job->host = host;
    job->windowThread = GetWindowThreadProcessId(entry.handle, nullptr);
    job->receiver = s_receiver;
    job->message = s_message;
    // A window of this thread has no other program to wait for.
    const bool ours = job->windowThread == GetCurrentThreadId();
    job->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!g_foreignJobsInline && !ours && job->done) {
        job->waiting = true;
        StartWaitingJobs();
        return job->id;
    }
    Execute(job);
    return job->id;
}

bool ForeignThreadBusy(DWORD thread)
{
    if (thread == 0) {
        return false;
    }
    for (const ForeignJob* job : s_jobs) {
        if (job->windowThread == thread && !IsDone(job)) {
            return true;
        }
    }
    return false;
}

int ForeignWorkersRunning()
{
    return static_cast<int>(InterlockedCompareExchange(&s_liveWorkers, 0, 0));
}

bool ForeignJobRanNothing(ForeignJobId id)
{
    const ForeignJob* job = Find(id);
    return job && job->ranNothing;
}

void StartWaitingForeignJobs()
{
    SweepAndStart();
}

bool ForeignJobDone(ForeignJobId id)
{
    const ForeignJob* job = Find(id);
    return !job || IsDone(job);
}

ForeignJobKind ForeignJobKindOf(ForeignJobId id)
{
    const ForeignJob* job = Find(id);
    return job ? job->kind : ForeignJobKind::Detach;
}

bool WaitForForeignJob(ForeignJobId id, DWORD deadline)
{
    const DWORD start = GetTickCount();
    for (;;) {
        StartWaitingJobs();
        // Looked up afresh each time: what the wait lets in may forget it.
        ForeignJob* job = Find(id);
        if (!job || IsDone(job)) {
            return true;
        }
        const DWORD spent = GetTickCount() - start;
        // Still queued, behind a call on the same thread that has not
        // finished or behind busy workers: nothing is gained by waiting here;
        // it is finished once its worker reports.
        if (spent >= deadline || job->waiting || !job->thread) {
            return IsDone(job);
        }
        // Sent messages only, as SendMessage itself would handle while it
        // waits: a program that is waiting for Lowpane gets its answer.
        HANDLE done = job->done;
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &done, deadline - spent, QS_SENDMESSAGE, 0);
        if (woken == WAIT_OBJECT_0 + 1) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        } else if (woken == WAIT_FAILED) {
            Sleep(1);
        }
    }
}

void StopForeignJob(ForeignJobId id)
{
    if (ForeignJob* job = Find(id)) {
        InterlockedExchange(&job->stop, 1);
        // Not begun: an attach, a move or a raise has nothing to stop. A
        // give-back still goes on once its turn comes.
        if (job->waiting && job->kind != ForeignJobKind::Detach) {
            EndUnstarted(job);
        }
    }
}

void ForgetForeignJob(ForeignJobId id)
{
    if (ForeignJob* job = Find(id)) {
        job->forgotten = true;
    }
    SweepAndStart();
}

void ResetForeignJobs()
{
    for (ForeignJob* job : s_jobs) {
        job->forgotten = true;
    }
    SweepForgottenJobs();
    // A worker of a hung window outlives the reset: its job is left to it.
    s_jobs.clear();
    s_receiver = nullptr;
    s_message = 0;
}

namespace {

DWORD WINAPI RunLoneDetach(LPVOID context)
{
    RegisteredWindow* entry = static_cast<RegisteredWindow*>(context);
    DetachFromDesktop(*entry);
    // The worker owns its copy: a caller that stopped waiting is gone.
    HeapFree(GetProcessHeap(), 0, entry);
    return 0;
}

}  // namespace

bool RunDetachWithin(const RegisteredWindow& entry, DWORD deadline)
{
    RegisteredWindow* copy = static_cast<RegisteredWindow*>(HeapAlloc(GetProcessHeap(), 0, sizeof(RegisteredWindow)));
    if (!copy) {
        return false;
    }
    *copy = entry;
    HANDLE thread = CreateThread(nullptr, kWorkerStack, RunLoneDetach, copy, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        HeapFree(GetProcessHeap(), 0, copy);
        return false;
    }
    const bool finished = WaitForSingleObject(thread, deadline) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return finished;
}
