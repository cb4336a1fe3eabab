#include "pinning/registered_windows.h"

#include <wchar.h>

#include <vector>

#include "pinning/companion.h"
#include "pinning/desktop_attach.h"
#include "pinning/desktop_wait.h"
#include "pinning/integrity.h"
#include "pinning/foreign_calls.h"
#include "pinning/pinned_record.h"
#include "pinning/released_by_user.h"
#include "pinning/window_answers.h"
#include "pinning/window_identity.h"

void* GrowOnProcessHeap(void* block, SIZE_T bytes)
{
    if (block) {
        return HeapReAlloc(GetProcessHeap(), 0, block, bytes);
    }
    return HeapAlloc(GetProcessHeap(), 0, bytes);
}

RegisteredTableGrowProc g_growRegisteredTable = GrowOnProcessHeap;

namespace {

// What releasing every window (the exit among others) may spend waiting for
// programs, questions and calls together: the exit ends within 3 s.
constexpr DWORD kReleaseAllWaitBudget = 2000;

// The show commands only ask: the tray stays answered.
constexpr DWORD kShowWalkWaitBudget = 300;

// How long a release tried again asks its window whether it answers.
constexpr DWORD kReleaseRetryQuestion = 50;

RegisteredWindowTable& Table()
{
    return g_pinning->Registered;
}

UINT_PTR HandleValue(HWND window)
{
    return reinterpret_cast<UINT_PTR>(window);
}

// Room for one more entry; false leaves the table empty.
bool MakeRoomForOneMore(RegisteredWindowTable& table)
{
    if (table.count < table.capacity) {
        return true;
    }
    const int newCapacity = table.capacity + kRegisteredWindowGrowth;
    void* grown = g_growRegisteredTable(table.entries, static_cast<SIZE_T>(newCapacity) * sizeof(RegisteredWindow));
    if (!grown) {
        // The table forgets its entries either way; a failed HeapReAlloc
        // leaves the old block allocated, so hand it back rather than leak it.
        if (table.entries) {
            HeapFree(GetProcessHeap(), 0, table.entries);
        }
        table.entries = nullptr;
        table.count = 0;
        table.capacity = 0;
        return false;
    }
    table.entries = static_cast<RegisteredWindow*>(grown);
    table.capacity = newCapacity;
    return true;
}

// The first index whose handle is above `after`, by halving: the table is sorted.
int FirstIndexAbove(const RegisteredWindowTable& table, UINT_PTR after)
{
    int low = 0;
    int high = table.count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (HandleValue(table.entries[middle].handle) <= after) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

void InsertInOrder(RegisteredWindowTable& table, const RegisteredWindow& entry)
{
    int index = table.count;
    while (index > 0 && HandleValue(table.entries[index - 1].handle) > HandleValue(entry.handle)) {
        table.entries[index] = table.entries[index - 1];
        --index;
    }
    table.entries[index] = entry;
    table.count += 1;
}

// Removes every entry with this handle in one pass, keeping the order of the rest.
void RemoveEntriesOf(RegisteredWindowTable& table, HWND window)
{
    int removed = 0;
    for (int index = 0; index < table.count; ++index) {
        if (table.entries[index].handle == window) {
            // A call still running on it finishes by itself.
            ReleaseForeignJob(table.entries[index].job);
            ++removed;
        } else if (removed != 0) {
            table.entries[index - removed] = table.entries[index];
        }
    }
    table.count -= removed;
}

bool IsVisibleTopLevelWindow(HWND window)
{
    return IsWindow(window) && IsWindowVisible(window) && GetAncestor(window, GA_PARENT) == GetDesktopWindow();
}

int FindRegisteredIndex(HWND window)
{
    if (!window) {
        return -1;
    }
    const RegisteredWindowTable& table = Table();
    const int index = FirstIndexAbove(table, HandleValue(window) - 1);
    if (index < table.count && table.entries[index].handle == window) {
        return index;
    }
    return -1;
}

// The index of the entry with the lowest handle above `after` (null: the
// first entry), or -1. Walks whose calls can let messages in step with it,
// reading the table afresh each time, so that it may change under them.
int NextRegisteredIndex(HWND after)
{
    const RegisteredWindowTable& table = Table();
    const int index = after ? FirstIndexAbove(table, HandleValue(after)) : 0;
    return index < table.count ? index : -1;
}

bool MayBePinned(HWND window)
{
    return !g_pinning->Closing && IsVisibleTopLevelWindow(window) && FindRegisteredIndex(window) < 0;
}

// Read before anything changes the window: these are what release puts back.
RegisteredWindow DescribeWindow(HWND window)
{
    RegisteredWindow entry = {};
    entry.handle = window;
    entry.savedExStyle = GetWindowLongW(window, GWL_EXSTYLE);
    entry.savedStyle = GetWindowLongW(window, GWL_STYLE);
    NoteOwnerOf(window, &entry);
    entry.placement.length = sizeof entry.placement;
    if (!GetWindowPlacement(window, &entry.placement)) {
        entry.placement.length = 0;
    }
    // Wine answers for another program's window with a normal show state
    // whatever the window's is.
    if (IsZoomed(window)) {
        entry.placement.showCmd = SW_SHOWMAXIMIZED;
    } else if (IsIconic(window)) {
        entry.placement.showCmd = SW_SHOWMINIMIZED;
    }
    return entry;
}

// While one command changes many windows, their rewrites wait for its end.
void HoldRecord()
{
    g_pinning->RecordWritesHeld += 1;
}

void WriteHeldRecord()
{
    g_pinning->RecordWritesHeld -= 1;
    if (g_pinning->RecordWritesHeld == 0 && g_pinning->RecordWritePending) {
        WritePinnedRecord();
    }
}

// Whatever is held: the record must name a window before it changes.
void WriteRecordNow()
{
    g_pinning->RecordWritePending = 0;
    WritePinnedRecordLines(Table().entries, Table().count);
}

// A window that is gone has nothing to give back.
void Forget(HWND window)
{
    RemoveEntriesOf(Table(), window);
    WritePinnedRecord();
    CloseCompanion(window);
}

RegisteredWindow* EntryOf(HWND window)
{
    const int index = FindRegisteredIndex(window);
    return index >= 0 ? &Table().entries[index] : nullptr;
}

// What a walk over many windows may lose waiting for programs that did not
// answer in time. Once it is spent, each further window gets only a moment.
struct WaitBudget {
    DWORD total;
    DWORD lost;
    DWORD hungThreads[kMaxHungThreads];  // threads that did not answer: their other windows are passed over
    int hungCount;
};

// What a window still gets once the budget is spent: an answering program
// replies well within it.
constexpr DWORD kShortWait = 100;

WaitBudget StartBudget(DWORD total)
{
    WaitBudget budget = {};
    budget.total = total;
    return budget;
}

DWORD Allowed(const WaitBudget* budget, DWORD most)
{
    if (!budget) {
        return most;
    }
    const DWORD left = budget->lost < budget->total ? budget->total - budget->lost : 0;
    if (left < kShortWait) {
        return kShortWait < most ? kShortWait : most;
    }
    return left < most ? left : most;
}

void Lose(WaitBudget* budget, DWORD since)
{
    if (budget) {
        budget->lost += GetTickCount() - since;
    }
}

bool IsKnownHung(const WaitBudget* budget, DWORD thread)
{
    for (int i = 0; budget && i < budget->hungCount; ++i) {
        if (budget->hungThreads[i] == thread) {
            return true;
        }
    }
    return false;
}

void NoteHung(WaitBudget* budget, DWORD thread)
{
    if (budget && thread != 0 && budget->hungCount < kMaxHungThreads) {
        budget->hungThreads[budget->hungCount++] = thread;
    }
}

bool Answers(WaitBudget* budget, HWND window)
{
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    // All windows of a thread share its queue: one that did not answer speaks for the rest.
    if (thread == 0 || IsKnownHung(budget, thread)) {
        return false;
    }
    const DWORD asked = GetTickCount();
    if (WindowAnswersWithin(window, Allowed(budget, kAnswerTimeout))) {
        return true;
    }
    Lose(budget, asked);
    NoteHung(budget, thread);
    return false;
}

void FinishJobOf(HWND window);
void GiveBack(const RegisteredWindow& entry, WaitBudget* budget);

void NoteNotPinned(const wchar_t* title, bool byHand)
{
    NotPinnedReport& report = g_pinning->NotPinned;
    if (report.count == 0) {
        wcsncpy_s(report.firstTitle, title, _TRUNCATE);
    }
    ++report.count;
    report.byHand = byHand ? 1 : 0;
}

// The attachment did not hold: everything done to the window is put back
// and it is neither listed nor recorded.
void GiveBackUnpinned(const RegisteredWindow& entry)
{
    if (IsWindow(entry.handle) && WindowAnswers(entry.handle)) {
        GiveBack(entry, nullptr);
    } else {
        Forget(entry.handle);
    }
}

// Attached and no longer busy: it must be under the desktop host now.
void CheckAttached(HWND window)
{
    RegisteredWindow entry = {};
    if (!FindPinnedWindow(window, &entry)) {
        return;
    }
    if (!IsUnderDesktopHost(window)) {
        NoteNotPinned(entry.title, entry.pinnedByHand);
        GiveBackUnpinned(entry);
        return;
    }
    g_pinning->DesktopHost = GetAncestor(window, GA_PARENT);
    LaunchCompanion(window);
}

// Runs the call on a worker and keeps it with the entry while it runs, so
// that nested messages, a second command and the exit all see the window
// busy. Waits at most `deadline`; what is late is finished by
// CheckBusyWindows once the window's program has answered.
void RunJobOn(HWND window, ForeignJobKind kind, const RegisteredWindow& entry, WaitBudget* budget,
              HWND host = nullptr)
{
    RegisteredWindow* pinned = EntryOf(window);
    // One call at a time on a window: their steps must not interleave.
    if (!pinned || pinned->job) {
        return;
    }
    ForeignJob* job = StartForeignJob(kind, entry, host);
    if (!job) {
        return;
    }
    // A job run here and now (no worker to be had) may have let messages in.
    pinned = EntryOf(window);
    if (!pinned) {
        ReleaseForeignJob(job);
        return;
    }
    // The entry keeps the starter's share; the wait holds one of its own,
    // since what it lets in may take the entry out.
    pinned->job = job;
    RetainForeignJob(job);
    const DWORD started = GetTickCount();
    const bool finished = WaitForForeignJob(job, Allowed(budget, kForeignCallDeadline));
    ReleaseForeignJob(job);
    if (finished) {
        FinishJobOf(window);
        return;
    }
    Lose(budget, started);
    NoteHung(budget, GetWindowThreadProcessId(window, nullptr));
}

void GiveBack(const RegisteredWindow& entry, WaitBudget* budget)
{
    RunJobOn(entry.handle, ForeignJobKind::Detach, entry, budget);
}

// The call on the window has finished: what follows from it, on the main thread.
void FinishJobOf(HWND window)
{
    RegisteredWindow* pinned = EntryOf(window);
    if (!pinned || !pinned->job || !ForeignJobDone(pinned->job)) {
        return;
    }
    ForeignJob* job = pinned->job;
    pinned->job = nullptr;
    const ForeignJobKind kind = job->kind;
    ReleaseForeignJob(job);
    if (kind == ForeignJobKind::Detach) {
        RemoveEntriesOf(Table(), window);
        WritePinnedRecord();
        CloseCompanion(window);
        return;
    }
    if (g_pinning->Closing || pinned->releaseWanted) {
        // Released or closing while it was being attached or moved: the
        // steps are undone.
        const RegisteredWindow entry = *pinned;
        if (!IsWindow(window)) {
            Forget(window);
        } else if (WindowAnswers(window)) {
            GiveBack(entry, nullptr);
        }
        return;
    }
    if (kind == ForeignJobKind::Attach) {
        CheckAttached(window);
    }
}

enum class ReleaseCause { ByUser, ByLowpane };

// The one release of a pinned window, whoever asks for it.
void ReleaseOne(const RegisteredWindow& entry, ReleaseCause cause, WaitBudget* budget)
{
    // A handle that came back for another program's window is not ours to touch.
    if (!IsWindow(entry.handle) || !StillBelongsTo(entry)) {
        Forget(entry.handle);
        return;
    }
    if (cause == ReleaseCause::ByUser) {
        // Before the release lets messages in: a scan in between must not pin it again.
        MarkReleasedByUser(entry.handle);
    }
    if (entry.job) {
        // Busy: an attachment or a move is stopped and undone once it is
        // over; a give-back goes on. Either may be over in a moment.
        RegisteredWindow* pinned = EntryOf(entry.handle);
        if (!pinned || !pinned->job) {
            return;
        }
        ForeignJob* job = pinned->job;
        if (job->kind != ForeignJobKind::Detach) {
            pinned->releaseWanted = true;
            StopForeignJob(job);
        }
        RetainForeignJob(job);
        const DWORD started = GetTickCount();
        const bool finished = WaitForForeignJob(job, Allowed(budget, kForeignCallDeadline));
        ReleaseForeignJob(job);
        if (finished) {
            FinishJobOf(entry.handle);
        } else {
            Lose(budget, started);
        }
        return;
    }
    // A window that did not answer stays. One the user let go is given
    // back once its program answers again (CheckBusyWindows).
    if (!Answers(budget, entry.handle)) {
        RegisteredWindow* pinned = EntryOf(entry.handle);
        if (pinned && cause == ReleaseCause::ByUser) {
            pinned->releaseWanted = true;
        }
        return;
    }
    GiveBack(entry, budget);
}

void ReleaseEvery(ReleaseCause cause)
{
    WaitBudget budget = StartBudget(kReleaseAllWaitBudget);
    // Written once at the end: a window given back and still named by the
    // record is no longer under the host, so no start takes it again.
    HoldRecord();
    HWND after = nullptr;
    for (int index = NextRegisteredIndex(after); index >= 0; index = NextRegisteredIndex(after)) {
        const RegisteredWindow entry = Table().entries[index];
        after = entry.handle;
        ReleaseOne(entry, cause, &budget);
    }
    WriteHeldRecord();
}

// A window under another window of the shell was moved there with the
// desktop view; one anywhere else was moved by its own program.
bool MovedWithTheHost(HWND parent)
{
    if (parent == g_pinning->DesktopHost && parent) {
        return true;
    }
    wchar_t className[16];
    DWORD processId = 0;
    GetWindowThreadProcessId(parent, &processId);
    return processId != 0 && processId == ShellProcessId() && GetAncestor(parent, GA_PARENT) == GetDesktopWindow() &&
           GetClassNameW(parent, className, 16) != 0 &&
           (lstrcmpW(className, L"Progman") == 0 || lstrcmpW(className, L"WorkerW") == 0);
}

void FollowOne(const RegisteredWindow& entry, void* context)
{
    HWND host = static_cast<HWND>(context);
    HWND window = entry.handle;
    // Gone with an old desktop: the restart's stock-taking tells of it. A
    // busy window is looked at once its call has ended.
    if (g_pinning->Closing || entry.job || !IsWindow(window)) {
        return;
    }
    const HWND parent = GetAncestor(window, GA_PARENT);
    if (parent == host) {
        // Asked only when there is something to do: a hung window must not
        // cost every tick a time-out.
        if (IsBehindWallpaper(window, host) && WindowAnswers(window)) {
            RunJobOn(window, ForeignJobKind::Raise, entry, nullptr, host);
        }
        return;
    }
    if (!MovedWithTheHost(parent)) {
        // Its program has it now: nothing of it is given back at exit.
        MarkReleasedByUser(window);
        Forget(window);
        return;
    }
    if (WindowAnswers(window)) {
        RunJobOn(window, ForeignJobKind::Move, entry, nullptr, host);
    }
}

struct ShowWalk {
    WaitBudget budget;
    bool restore;
};

// ShowWindowAsync only posts: it never waits for the window's program,
// and the steps keep their order in its queue.
void ShowOne(const RegisteredWindow& entry, void* context)
{
    ShowWalk* walk = static_cast<ShowWalk*>(context);
    if (entry.job || !Answers(&walk->budget, entry.handle)) {
        return;
    }
    ShowWindowAsync(entry.handle, SW_MINIMIZE);
    // Minimized first, so a window that is not minimized is drawn afresh too.
    if (walk->restore) {
        ShowWindowAsync(entry.handle, SW_RESTORE);
    }
}

void ShowAll(bool restore)
{
    ShowWalk walk;
    walk.restore = restore;
    walk.budget = StartBudget(kShowWalkWaitBudget);
    ForEachPinned(ShowOne, &walk);
}

void SyncCompanionOf(const RegisteredWindow& entry, void* on)
{
    if (*static_cast<const bool*>(on)) {
        LaunchCompanion(entry.handle);
    } else {
        CloseCompanion(entry.handle);
    }
}

}  // namespace

namespace {

// Into the table, not yet changed; false when it may not be pinned.
bool TakeIntoTable(HWND window, PinBy by, RegisteredWindow* entry)
{
    if (!MayBePinned(window) || !WindowAnswers(window)) {
        return false;
    }
    // The question above let messages in: look again.
    if (!MayBePinned(window)) {
        return false;
    }
    if (!FindDesktopHost()) {
        if (by == PinBy::Hand) {
            g_pinning->NotPinned.noDesktop = 1;
        } else {
            WaitForDesktop(window);
        }
        return false;
    }
    *entry = DescribeWindow(window);
    entry->pinnedByHand = by == PinBy::Hand;
    // Read now, without asking the window: it may be gone when the user is told.
    InternalGetWindowText(window, entry->title, kWindowTextCapacity);
    // Such a window would take the styles but stay where it is.
    if (g_runsAboveOurIntegrity(entry->processId)) {
        NoteNotPinned(entry->title, by == PinBy::Hand);
        return false;
    }
    RegisteredWindowTable& table = Table();
    if (!MakeRoomForOneMore(table)) {
        return false;
    }
    InsertInOrder(table, *entry);
    return true;
}

// Once the record names it. Listed even when it is late or no parent was
// found: it may be under the desktop host by the time it has finished.
int AttachTaken(const RegisteredWindow& entry)
{
    // Taking the others in let messages in: it may be released already.
    if (g_pinning->Closing || !IsRegisteredWindow(entry.handle)) {
        return 0;
    }
    RunJobOn(entry.handle, ForeignJobKind::Attach, entry, nullptr);
    return IsRegisteredWindow(entry.handle) ? 1 : 0;
}

}  // namespace

int RegisterWindow(HWND window, PinBy by)
{
    return RegisterWindows(&window, 1, by);
}

int RegisterWindows(const HWND* windows, int count, PinBy by)
{
    std::vector<RegisteredWindow> taken;
    for (int i = 0; i < count; ++i) {
        RegisteredWindow entry;
        if (TakeIntoTable(windows[i], by, &entry)) {
            taken.push_back(entry);
        }
    }
    if (taken.empty()) {
        return 0;
    }
    // On disk, all of them, before any window changes, so a crash from here
    // on leaves them to the next start.
    WriteRecordNow();
    int pinned = 0;
    HoldRecord();
    // The host check of the timer must not take them for windows that left.
    ++g_pinning->Attaching;
    for (const RegisteredWindow& entry : taken) {
        pinned += AttachTaken(entry);
    }
    --g_pinning->Attaching;
    // Once more only when some of them went back meanwhile.
    WriteHeldRecord();
    return pinned;
}

void UnregisterWindow(HWND window)
{
    RegisteredWindow entry = {};
    if (FindPinnedWindow(window, &entry)) {
        ReleaseOne(entry, ReleaseCause::ByUser, nullptr);
    }
}

void UnregisterAll()
{
    ReleaseEvery(ReleaseCause::ByUser);
}

void GiveBackAllForSessionEnd()
{
    ReleaseEvery(ReleaseCause::ByLowpane);
}

void MinimizeAll()
{
    ShowAll(false);
}

void RestoreAll()
{
    ShowAll(true);
}

void ToggleMinimize(HWND window)
{
    RegisteredWindow entry = {};
    if (!FindPinnedWindow(window, &entry) || entry.job || !WindowAnswers(window)) {
        return;
    }
    ShowWindowAsync(window, IsIconic(window) ? SW_RESTORE : SW_MINIMIZE);
}

void SyncCompanions()
{
    bool on = g_system->Settings.VIRTUAL_DESKTOP != 0;
    ForEachPinned(SyncCompanionOf, &on);
}

bool IsWindowBusy(HWND window)
{
    RegisteredWindow entry = {};
    return FindPinnedWindow(window, &entry) && entry.job;
}

bool IsRegisteredWindow(HWND window)
{
    return FindRegisteredIndex(window) >= 0;
}

int PinnedWindowCount()
{
    return Table().count;
}

int RegisteredWindowCapacity()
{
    return Table().capacity;
}

HWND PinnedWindowAt(int index)
{
    const RegisteredWindowTable& table = Table();
    // A stale command must not read past the entries in use.
    if (index < 0 || index >= table.count) {
        return nullptr;
    }
    return table.entries[index].handle;
}

bool FindPinnedWindow(HWND window, RegisteredWindow* entry)
{
    const int index = FindRegisteredIndex(window);
    if (index < 0) {
        return false;
    }
    *entry = Table().entries[index];
    return true;
}

void ForEachPinned(PinnedWindowVisitor visitor, void* context)
{
    HWND after = nullptr;
    for (int index = NextRegisteredIndex(after); index >= 0; index = NextRegisteredIndex(after)) {
        const RegisteredWindow entry = Table().entries[index];
        after = entry.handle;
        visitor(entry, context);
    }
}

void PruneClosedWindows(RegisteredWindowVisitor visitor, void* context)
{
    HWND after = nullptr;
    for (int index = NextRegisteredIndex(after); index >= 0; index = NextRegisteredIndex(after)) {
        after = Table().entries[index].handle;
        if (!IsWindow(after)) {
            // Nothing to detach: the window is gone.
            Forget(after);
        }
    }
    if (!visitor) {
        return;
    }
    // Read afresh at every step, in case the visitor lets messages in.
    for (int index = 0; index < Table().count; ++index) {
        visitor(index, Table().entries[index].handle, context);
    }
}

void FollowDesktopHost(HWND host)
{
    if (!host || g_pinning->Closing || g_pinning->Crashing || g_pinning->Attaching) {
        return;
    }
    ForEachPinned(FollowOne, host);
    g_pinning->DesktopHost = host;
}

void AttachPinnedWindowsTo(HWND host)
{
    g_pinning->DesktopHost = host;
    // Attaching waits for other programs and lets messages in, which may
    // change the table: walk a copy and look each window up again.
    std::vector<HWND> survivors;
    const RegisteredWindowTable& table = Table();
    for (int index = 0; index < table.count; ++index) {
        survivors.push_back(table.entries[index].handle);
    }
    for (HWND window : survivors) {
        if (g_pinning->Closing || !IsRegisteredWindow(window) || !IsWindow(window) ||
            GetAncestor(window, GA_PARENT) == host) {
            continue;
        }
        RegisteredWindow entry = {};
        if (FindPinnedWindow(window, &entry) && !entry.job && WindowAnswers(window)) {
            RunJobOn(window, ForeignJobKind::Attach, entry, nullptr);
        }
    }
}

namespace {

// A release that found its window not answering, or busy and then not
// answering, is tried again: one window a tick, in turn, asked only
// briefly, so that programs that stay hung cost the tray nothing.
void RetryOneWantedRelease()
{
    const RegisteredWindowTable& table = Table();
    int wanted = -1;
    for (int step = 0; step < table.count && wanted < 0; ++step) {
        int index = NextRegisteredIndex(g_pinning->ReleaseRetriedLast);
        if (index < 0) {
            index = 0;
        }
        g_pinning->ReleaseRetriedLast = table.entries[index].handle;
        if (table.entries[index].releaseWanted && !table.entries[index].job) {
            wanted = index;
        }
    }
    if (wanted < 0) {
        return;
    }
    const RegisteredWindow entry = table.entries[wanted];
    if (!IsWindow(entry.handle) || !StillBelongsTo(entry)) {
        Forget(entry.handle);
    } else if (!IsHungAppWindow(entry.handle) && WindowAnswersWithin(entry.handle, kReleaseRetryQuestion)) {
        GiveBack(entry, nullptr);
    }
}

}  // namespace

void CheckBusyWindows()
{
    HWND after = nullptr;
    for (int index = NextRegisteredIndex(after); index >= 0; index = NextRegisteredIndex(after)) {
        const RegisteredWindow entry = Table().entries[index];
        after = entry.handle;
        if (entry.job && ForeignJobDone(entry.job)) {
            FinishJobOf(entry.handle);
        }
    }
    if (!g_pinning->Closing && !g_pinning->Crashing) {
        RetryOneWantedRelease();
    }
}

bool AnyWindowBusy()
{
    const RegisteredWindowTable& table = Table();
    for (int index = 0; index < table.count; ++index) {
        if (table.entries[index].job) {
            return true;
        }
    }
    return false;
}

void SettleBusyWindows(DWORD budget)
{
    const DWORD start = GetTickCount();
    while (AnyWindowBusy() && GetTickCount() - start < budget) {
        CheckBusyWindows();
        if (AnyWindowBusy()) {
            // Handles what is sent meanwhile: a call may wait for an answer of ours.
            MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_SENDMESSAGE, 0);
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

void WritePinnedRecord()
{
    // After a crash the record names what the give-back may leave behind.
    if (g_pinning->Crashing) {
        return;
    }
    // The record still names the windows of earlier runs that wait for the
    // desktop: rewriting it from the table would lose them.
    if (g_pinning->TakeBackWaits) {
        return;
    }
    if (g_pinning->RecordWritesHeld > 0) {
        g_pinning->RecordWritePending = 1;
        return;
    }
    g_pinning->RecordWritePending = 0;
    WritePinnedRecordLines(Table().entries, Table().count);
}

void RetryUnwritableRecord()
{
    if (!g_pinning->PinnedRecordUnwritable || g_pinning->Closing ||
        GetTickCount() - g_pinning->RecordRetriedAt < kRecordRetryInterval) {
        return;
    }
    g_pinning->RecordRetriedAt = GetTickCount();
    WritePinnedRecord();
}

void TakeBackRecordedWindows()
{
    // A window is still pinned only under the shell's host; before there is
    // one, the record is left as it is.
    if (!FindDesktopHost()) {
        g_pinning->TakeBackWaits = 1;
        return;
    }
    g_pinning->TakeBackWaits = 0;
    const HANDLE lock = LockRecordsOfThisFolder();
    const RecordedWindows found = FindRecordedWindows();
    for (const RegisteredWindow& entry : found.windows) {
        if (InsertRegisteredWindow(entry) && g_system->Settings.VIRTUAL_DESKTOP != 0) {
            LaunchCompanion(entry.handle);
        }
    }
    // Given back in full now; on the way they stand in the table and the
    // record like any pinned window.
    for (const RegisteredWindow& entry : found.cutShort) {
        InsertRegisteredWindow(entry);
    }
    WritePinnedRecord();
    for (const RegisteredWindow& entry : found.cutShort) {
        RegisteredWindow pinned = {};
        if (FindPinnedWindow(entry.handle, &pinned)) {
            ReleaseOne(pinned, ReleaseCause::ByLowpane, nullptr);
        }
    }
    // Their windows are in this record now; without it, they stay where they are.
    ForgetTakenRecords(found, Table().count == 0);
    UnlockRecords(lock);
}

void TakeBackWhenDesktopAppears()
{
    if (g_pinning->TakeBackWaits && !g_pinning->Closing) {
        TakeBackRecordedWindows();
    }
}

int InsertRegisteredWindow(const RegisteredWindow& entry)
{
    RegisteredWindowTable& table = Table();
    if (IsRegisteredWindow(entry.handle) || !MakeRoomForOneMore(table)) {
        return 0;
    }
    RegisteredWindow complete = entry;
    CompleteOwnerOf(&complete);
    InsertInOrder(table, complete);
    return 1;
}

void GiveBackAnsweringWindowsAfterCrash(UINT answerTimeout, DWORD deadline)
{
    const DWORD start = GetTickCount();
    const RegisteredWindowTable& table = Table();
    if (!table.entries || table.count <= 0 || table.count > table.capacity) {
        return;
    }
    for (int index = 0; index < table.count; ++index) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= deadline) {
            return;
        }
        const DWORD left = deadline - spent;
        const RegisteredWindow entry = table.entries[index];
        // A busy or hung window would hold the ending process; the record keeps it.
        if (entry.job || !StillBelongsTo(entry) ||
            !WindowAnswersWithin(entry.handle, answerTimeout < left ? answerTimeout : left)) {
            continue;
        }
        // Each on a worker: one that stops answering half-way leaves the
        // others their turn.
        ForeignJob* job = StartForeignJob(ForeignJobKind::Detach, entry);
        if (job) {
            WaitForForeignJob(job, GetTickCount() - start < deadline ? deadline - (GetTickCount() - start) : 0);
            ReleaseForeignJob(job);
        }
    }
}

void FreeRegisteredWindowTable()
{
    RegisteredWindowTable& table = Table();
    if (table.entries) {
        HeapFree(GetProcessHeap(), 0, table.entries);
    }
    table.entries = nullptr;
    table.count = 0;
    table.capacity = 0;
}
