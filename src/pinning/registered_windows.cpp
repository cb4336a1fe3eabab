#include "pinning/registered_windows.h"

#include <wchar.h>

#include <vector>

#include "pinning/companion.h"
#include "pinning/crash_give_back.h"
#include "pinning/desktop_attach.h"
#include "pinning/desktop_wait.h"
#include "pinning/finish_giving_back.h"
#include "pinning/foreign_calls.h"
#include "pinning/integrity.h"
#include "pinning/lift.h"
#include "pinning/pinned_record.h"
#include "pinning/pinning_notices.h"
#include "pinning/released_by_user.h"
#include "pinning/shell_watch.h"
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

// What releasing every window (the exit and the end of the session among
// others) and a pass of pins may spend waiting for programs, questions and
// calls together; what is left is finished as busy windows are.
constexpr DWORD kReleaseAllWaitBudget = kCommandWaitBudget;
constexpr DWORD kPinPassWaitBudget = kCommandWaitBudget;

// The show commands only ask: the tray stays answered.
constexpr DWORD kShowWalkWaitBudget = 300;

// How long a release tried again asks its window whether it answers.
constexpr DWORD kReleaseRetryQuestion = 50;

// The table and what the room keeps beside it; the main thread's alone.
struct TableState {
    RegisteredWindowTable table;
    HWND desktopHost;          // where the pinned windows were put, as last seen
    int attaching;             // a registration is between its steps: the host check waits
    int recordWritesHeld;      // a command that changes many windows writes once at its end
    int recordWritePending;
    DWORD recordRetriedAt;     // tick of the last failed write of the record
    int takeBackWaits;         // the record's windows are taken back once there is a desktop host
    HWND releaseRetriedLast;   // the release tried again last: the next tick goes on after it
};

TableState s_state;

RegisteredWindowTable& Table()
{
    return s_state.table;
}

// The crash give-back reads a copy, never the table itself.
void TableChanged()
{
    PublishCrashSnapshot(Table().entries, Table().count);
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
        TableChanged();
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
    TableChanged();
}

// Removes every entry with this handle in one pass, keeping the order of the rest.
void RemoveEntriesOf(RegisteredWindowTable& table, HWND window)
{
    int removed = 0;
    for (int index = 0; index < table.count; ++index) {
        if (table.entries[index].handle == window) {
            // A call still running on it finishes by itself.
            ForgetForeignJob(table.entries[index].job);
            ++removed;
        } else if (removed != 0) {
            table.entries[index - removed] = table.entries[index];
        }
    }
    table.count -= removed;
    if (removed != 0) {
        TableChanged();
    }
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
    return !ProgramIsClosing() && IsVisibleTopLevelWindow(window) && FindRegisteredIndex(window) < 0 &&
           !BeingFinishedElsewhere(window);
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
    s_state.recordWritesHeld += 1;
}

void WriteHeldRecord()
{
    s_state.recordWritesHeld -= 1;
    if (s_state.recordWritesHeld == 0 && s_state.recordWritePending) {
        WritePinnedRecord();
    }
}

// Whatever is held: the record must name a window before it changes.
void WriteTableToRecord()
{
    s_state.recordWritePending = 0;
    WritePinnedRecordLines(Table().entries, Table().count);
    if (PinnedRecordUnwritable() || PinnedRecordWriteUnderWay()) {
        s_state.recordRetriedAt = GetTickCount();
    }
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

void FinishJobOf(HWND window);
void GiveBack(const RegisteredWindow& entry, WaitBudget* budget);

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
        NoticeNotPinned(entry.title, entry.pinnedByHand);
        GiveBackUnpinned(entry);
        return;
    }
    s_state.desktopHost = GetAncestor(window, GA_PARENT);
    LaunchCompanion(window);
    // Back under a host after waiting for the shell: the record says so.
    RegisteredWindow* pinned = EntryOf(window);
    if (pinned && pinned->place != PinnedPlace::UnderHost) {
        pinned->place = PinnedPlace::UnderHost;
        TableChanged();
        WritePinnedRecord();
    }
}

// Runs the call on a worker and keeps it with the entry while it runs, so
// that nested messages, a second command and the exit all see the window
// busy. Waits at most `deadline`; what is late is finished when its worker
// reports the end (FinishForeignJob).
void RunJobOn(HWND window, ForeignJobKind kind, const RegisteredWindow& entry, WaitBudget* budget,
              HWND host = nullptr)
{
    RegisteredWindow* pinned = EntryOf(window);
    // One call at a time on a window: their steps must not interleave.
    if (!pinned || pinned->job) {
        return;
    }
    const ForeignJobId job = StartForeignJob(kind, entry, host);
    if (!job) {
        return;
    }
    // A job run here and now (no worker to be had) may have let messages in.
    pinned = EntryOf(window);
    if (!pinned) {
        ForgetForeignJob(job);
        return;
    }
    // The entry names the job while it runs; the job is forgotten by
    // whoever takes it off the entry.
    pinned->job = job;
    TableChanged();
    const DWORD started = GetTickCount();
    const bool finished = WaitForForeignJob(job, Allowed(budget, kForeignCallDeadline));
    if (finished) {
        FinishJobOf(window);
        return;
    }
    // Its thread counts as not answering while the job runs (ForeignThreadBusy).
    Lose(budget, started);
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
    const ForeignJobId job = pinned->job;
    pinned->job = 0;
    const ForeignJobKind kind = ForeignJobKindOf(job);
    const bool ranNothing = ForeignJobRanNothing(job);
    ForgetForeignJob(job);
    TableChanged();
    if (ranNothing && kind == ForeignJobKind::Attach) {
        // Stopped before it began. A window that waits for the shell has
        // Lowpane's styles already: it is given back below, never forgotten.
        if (pinned->place != PinnedPlace::WaitingForShell) {
            Forget(window);
            return;
        }
        if (!ProgramIsClosing() && !pinned->releaseWanted) {
            return;
        }
    }
    if (kind == ForeignJobKind::Detach) {
        RemoveEntriesOf(Table(), window);
        WritePinnedRecord();
        CloseCompanion(window);
        return;
    }
    if (ProgramIsClosing() || pinned->releaseWanted) {
        // Released or closing while it was being attached or moved: the
        // steps are undone.
        const RegisteredWindow entry = *pinned;
        if (!IsWindow(window)) {
            Forget(window);
        } else if (ProgramIsClosing()) {
            // Its thread has just answered the last call; the end waits for
            // nothing more than it has left (SettleBusyWindows).
            WaitBudget spent = StartBudget(0);
            GiveBack(entry, &spent);
        } else if (WindowAnswers(window)) {
            GiveBack(entry, nullptr);
        }
        return;
    }
    if (kind == ForeignJobKind::Attach) {
        CheckAttached(window);
    } else if (kind == ForeignJobKind::LiftForShell && GetAncestor(window, GA_PARENT) == GetDesktopWindow()) {
        pinned->place = PinnedPlace::WaitingForShell;
        TableChanged();
        WritePinnedRecord();
    } else if (kind == ForeignJobKind::Lift || kind == ForeignJobKind::Sink) {
        FinishLiftJob(window, kind);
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
        const ForeignJobId job = pinned->job;
        if (ForeignJobKindOf(job) != ForeignJobKind::Detach) {
            pinned->releaseWanted = true;
            StopForeignJob(job);
        }
        const DWORD started = GetTickCount();
        const bool finished = WaitForForeignJob(job, Allowed(budget, kForeignCallDeadline));
        if (finished) {
            FinishJobOf(entry.handle);
        } else {
            Lose(budget, started);
        }
        return;
    }
    // A window that did not answer stays. One the user let go is given
    // back once its program answers again (RetryWantedReleases); so is one
    // whose give-back would wait for a window that does not answer.
    if (!Answers(budget, entry.handle) || ActiveWindowHoldsGiveBack(budget, entry.handle)) {
        RegisteredWindow* pinned = EntryOf(entry.handle);
        if (pinned && cause == ReleaseCause::ByUser) {
            pinned->releaseWanted = true;
        }
        return;
    }
    GiveBack(entry, budget);
}

// Every idle window's program is asked at once, so that each thread that
// does not answer costs the command one deadline in all, not one each.
void AskIdleWindowsTogether(WaitBudget* budget)
{
    std::vector<HWND> idle;
    const RegisteredWindowTable& table = Table();
    for (int index = 0; index < table.count; ++index) {
        if (!table.entries[index].job) {
            idle.push_back(table.entries[index].handle);
        }
    }
    // The give-backs may wait for the active window (ActiveWindowHoldsGiveBack).
    if (HWND active = GetForegroundWindow()) {
        idle.push_back(active);
    }
    AskTogether(budget, idle.data(), static_cast<int>(idle.size()));
}

void ReleaseEvery(ReleaseCause cause)
{
    WaitBudget budget = StartBudget(kReleaseAllWaitBudget);
    AskIdleWindowsTogether(&budget);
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
    AskIdleWindowsTogether(&walk.budget);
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
bool TakeIntoTable(HWND window, PinBy by, RegisteredWindow* entry, WaitBudget* budget)
{
    if (!MayBePinned(window)) {
        return false;
    }
    // Not while the shell stops answering or keeps restarting: a window
    // under its desktop would go with it. While windows wait for the shell,
    // the pin waits with them; the user's own choice goes on.
    if (by == PinBy::Program && !ShellTakesNewPins()) {
        if (AnyWindowWaitsForShell()) {
            WaitForDesktop(window);
        }
        return false;
    }
    if (!Answers(budget, window)) {
        return false;
    }
    // The question above let messages in: look again.
    if (!MayBePinned(window)) {
        return false;
    }
    if (!FindDesktopHost()) {
        if (by == PinBy::Hand) {
            NoticeNoDesktop();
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
        NoticeNotPinned(entry->title, by == PinBy::Hand);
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
int AttachTaken(const RegisteredWindow& entry, WaitBudget* budget)
{
    // Taking the others in let messages in: it may be released already.
    if (ProgramIsClosing() || !IsRegisteredWindow(entry.handle)) {
        return 0;
    }
    RunJobOn(entry.handle, ForeignJobKind::Attach, entry, budget);
    return IsRegisteredWindow(entry.handle) ? 1 : 0;
}

}  // namespace

int RegisterWindow(HWND window, PinBy by)
{
    return RegisterWindows(&window, 1, by);
}

int RegisterWindows(const HWND* windows, int count, PinBy by)
{
    WaitBudget budget = StartBudget(kPinPassWaitBudget);
    AskTogether(&budget, windows, count);
    std::vector<RegisteredWindow> taken;
    for (int i = 0; i < count; ++i) {
        RegisteredWindow entry;
        if (TakeIntoTable(windows[i], by, &entry, &budget)) {
            taken.push_back(entry);
        }
    }
    if (taken.empty()) {
        return 0;
    }
    // On disk, all of them, before any window changes, so a crash from here
    // on leaves them to the next start. A reader that holds the file hands
    // the rewrite to the writer thread: waiting for it here would not make
    // the file writable, only hold the tray.
    WriteTableToRecord();
    int pinned = 0;
    HoldRecord();
    // The host check of the timer must not take them for windows that left.
    ++s_state.attaching;
    for (const RegisteredWindow& entry : taken) {
        pinned += AttachTaken(entry, &budget);
    }
    --s_state.attaching;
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
    bool on = CurrentPinningSetUp().VIRTUAL_DESKTOP != 0;
    ForEachPinned(SyncCompanionOf, &on);
}

bool IsWindowBusy(HWND window)
{
    RegisteredWindow entry = {};
    return FindPinnedWindow(window, &entry) && entry.job;
}

bool IsBeingGivenBack(const RegisteredWindow& entry)
{
    return (entry.job && ForeignJobKindOf(entry.job) == ForeignJobKind::Detach) || entry.releaseWanted;
}

const RegisteredWindowTable& RegisteredWindows()
{
    return Table();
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
    // Many windows that closed are one rewrite.
    HoldRecord();
    HWND after = nullptr;
    for (int index = NextRegisteredIndex(after); index >= 0; index = NextRegisteredIndex(after)) {
        after = Table().entries[index].handle;
        if (!IsWindow(after)) {
            // Nothing to detach: the window is gone.
            Forget(after);
        }
    }
    WriteHeldRecord();
    if (!visitor) {
        return;
    }
    // Read afresh at every step, in case the visitor lets messages in.
    for (int index = 0; index < Table().count; ++index) {
        visitor(index, Table().entries[index].handle, context);
    }
}

HWND LastDesktopHost()
{
    return s_state.desktopHost;
}

void NoteDesktopHost(HWND host)
{
    s_state.desktopHost = host;
}

bool RegistrationUnderWay()
{
    return s_state.attaching != 0;
}

void MovePinnedWindow(HWND window, HWND host, WaitBudget* budget)
{
    RegisteredWindow entry = {};
    if (FindPinnedWindow(window, &entry) && !entry.job) {
        RunJobOn(window, ForeignJobKind::Move, entry, budget, host);
    }
}

void RunLiftJob(HWND window, ForeignJobKind kind, const RegisteredWindow& input, HWND host)
{
    RegisteredWindow entry = {};
    if (FindPinnedWindow(window, &entry) && !entry.job) {
        RunJobOn(window, kind, input, nullptr, host);
    }
}

void NoteLifted(HWND window, bool lifted)
{
    RegisteredWindow* pinned = EntryOf(window);
    if (!pinned) {
        return;
    }
    pinned->place = lifted ? PinnedPlace::Lifted : PinnedPlace::UnderHost;
    TableChanged();
    WritePinnedRecord();
}

void RaisePinnedWindow(HWND window, HWND host, WaitBudget* budget)
{
    RegisteredWindow entry = {};
    if (FindPinnedWindow(window, &entry) && !entry.job) {
        RunJobOn(window, ForeignJobKind::Raise, entry, budget, host);
    }
}

void LiftPinnedWindowForShell(HWND window, WaitBudget* budget)
{
    RegisteredWindow entry = {};
    if (FindPinnedWindow(window, &entry) && !entry.job && entry.place == PinnedPlace::UnderHost) {
        RunJobOn(window, ForeignJobKind::LiftForShell, entry, budget);
    }
}

void PutBackAfterShellWait(HWND window, WaitBudget* budget)
{
    RegisteredWindow entry = {};
    if (FindPinnedWindow(window, &entry) && !entry.job && entry.place == PinnedPlace::WaitingForShell) {
        RunJobOn(window, ForeignJobKind::Attach, entry, budget);
    }
}

void LetGoOfPinnedWindow(HWND window)
{
    // Its program has it now: nothing of it is given back at exit.
    MarkReleasedByUser(window);
    Forget(window);
}

void PinWindowsWaitingForDesktop()
{
    // Each registration lets messages in and may put a window back on the
    // list: take the list first.
    const std::vector<HWND> waiting = TakeWindowsWaitingForDesktop();
    // One pass, so that hung programs cost it one deadline in all.
    if (!ProgramIsClosing() && !waiting.empty()) {
        RegisterWindows(waiting.data(), static_cast<int>(waiting.size()), PinBy::Program);
    }
}

void AttachPinnedWindowsTo(HWND host)
{
    s_state.desktopHost = host;
    // Attaching waits for other programs and lets messages in, which may
    // change the table: walk a copy and look each window up again.
    std::vector<HWND> survivors;
    const RegisteredWindowTable& table = Table();
    for (int index = 0; index < table.count; ++index) {
        survivors.push_back(table.entries[index].handle);
    }
    WaitBudget budget = StartBudget(kCommandWaitBudget);
    AskTogether(&budget, survivors.data(), static_cast<int>(survivors.size()));
    for (HWND window : survivors) {
        if (ProgramIsClosing() || !IsRegisteredWindow(window) || !IsWindow(window) ||
            GetAncestor(window, GA_PARENT) == host) {
            continue;
        }
        RegisteredWindow entry = {};
        // A window the user lifted stays where it is.
        if (FindPinnedWindow(window, &entry) && !entry.job && entry.place != PinnedPlace::Lifted &&
            Answers(&budget, window)) {
            RunJobOn(window, ForeignJobKind::Attach, entry, &budget);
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
        int index = NextRegisteredIndex(s_state.releaseRetriedLast);
        if (index < 0) {
            index = 0;
        }
        s_state.releaseRetriedLast = table.entries[index].handle;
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
    } else if (!WindowKnownNotToAnswer(entry.handle) &&
               !IsHungAppWindow(entry.handle) && WindowAnswersWithin(entry.handle, kReleaseRetryQuestion)) {
        WaitBudget brief = StartBudget(kReleaseRetryQuestion);
        if (!ActiveWindowHoldsGiveBack(&brief, entry.handle)) {
            GiveBack(entry, nullptr);
        }
    }
}

}  // namespace

void FinishForeignJob(ForeignJobId job, HWND window)
{
    RegisteredWindow entry = {};
    if (FindPinnedWindow(window, &entry) && entry.job == job) {
        FinishJobOf(window);
    } else {
        // Finished already when its wait saw it end, or its window left.
        ForgetForeignJob(job);
    }
}

// At the end, with no window left to receive the workers' reports, the
// jobs that end meanwhile are finished here.
void FinishUnreportedJobs()
{
    HWND after = nullptr;
    for (int index = NextRegisteredIndex(after); index >= 0; index = NextRegisteredIndex(after)) {
        const RegisteredWindow entry = Table().entries[index];
        after = entry.handle;
        if (entry.job && ForeignJobDone(entry.job)) {
            FinishJobOf(entry.handle);
        }
    }
}

void RetryWantedReleases()
{
    if (!ProgramIsClosing() && !CrashGiveBackRunning()) {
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
    // Written once by the caller at the end, not once per window that comes back.
    HoldRecord();
    while (AnyWindowBusy() && GetTickCount() - start < budget) {
        StartWaitingForeignJobs();
        FinishUnreportedJobs();
        if (AnyWindowBusy()) {
            // Handles what is sent meanwhile: a call may wait for an answer of ours.
            MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_SENDMESSAGE, 0);
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    s_state.recordWritesHeld -= 1;
}

void WritePinnedRecord()
{
    // After a crash the record names what the give-back may leave behind.
    if (CrashGiveBackRunning()) {
        return;
    }
    // The record still names the windows of earlier runs that wait for the
    // desktop: rewriting it from the table would lose them.
    if (s_state.takeBackWaits) {
        return;
    }
    if (s_state.recordWritesHeld > 0) {
        s_state.recordWritePending = 1;
        return;
    }
    WriteTableToRecord();
}

void RetryUnwritableRecord()
{
    // The writer thread still waiting a reader out is a try under way.
    if (!PinnedRecordUnwritable() || ProgramIsClosing() || PinnedRecordWriteUnderWay() ||
        GetTickCount() - s_state.recordRetriedAt < kRecordRetryInterval) {
        return;
    }
    s_state.recordRetriedAt = GetTickCount();
    WritePinnedRecord();
}

void TakeBackRecordedWindows()
{
    // A window is still pinned only under the shell's host; before there is
    // one, the record is left as it is.
    if (!FindDesktopHost()) {
        s_state.takeBackWaits = 1;
        return;
    }
    s_state.takeBackWaits = 0;
    const HANDLE lock = LockRecordsOfThisFolder();
    const RecordedWindows found = FindRecordedWindows();
    for (const RegisteredWindow& entry : found.windows) {
        if (InsertRegisteredWindow(entry) && CurrentPinningSetUp().VIRTUAL_DESKTOP != 0) {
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
    if (s_state.takeBackWaits && !ProgramIsClosing()) {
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

void FreeRegisteredWindowTable()
{
    RegisteredWindowTable& table = Table();
    if (table.entries) {
        HeapFree(GetProcessHeap(), 0, table.entries);
    }
    table.entries = nullptr;
    table.count = 0;
    table.capacity = 0;
    TableChanged();
}

void ResetRegisteredWindows()
{
    FreeRegisteredWindowTable();
    s_state = TableState{};
    ResetForeignJobs();
    ResetDesktopWait();
    ForgetReleasedByUser();
    ResetCrashSnapshot();
    ResetWindowAnswers();
}
