#include "pinning/registered_windows.h"

#include <wchar.h>

#include <vector>

#include "pinning/companion.h"
#include "pinning/desktop_attach.h"
#include "pinning/desktop_wait.h"
#include "pinning/integrity.h"
#include "pinning/pinned_record.h"
#include "pinning/released_by_user.h"
#include "pinning/window_answers.h"

void* GrowOnProcessHeap(void* block, SIZE_T bytes)
{
    if (block) {
        return HeapReAlloc(GetProcessHeap(), 0, block, bytes);
    }
    return HeapAlloc(GetProcessHeap(), 0, bytes);
}

RegisteredTableGrowProc g_growRegisteredTable = GrowOnProcessHeap;

namespace {

// What the exit may spend waiting for programs that do not answer before
// it gives each further one only a moment.
constexpr DWORD kReleaseAllWaitBudget = 2000;

// Show commands wait for nothing: one hung program among the pinned ones
// must not hold up the walk.
constexpr DWORD kShowWalkWaitBudget = 2000;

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

// Attaching lets messages in at every step: a nested release or the
// program's end may have taken the window out of the table meanwhile.
bool StillWanted(HWND window)
{
    return !g_pinning->Closing && FindRegisteredIndex(window) >= 0;
}

// Read before anything changes the window: these are what release puts back.
RegisteredWindow DescribeWindow(HWND window)
{
    RegisteredWindow entry = {};
    entry.handle = window;
    entry.savedExStyle = GetWindowLongW(window, GWL_EXSTYLE);
    entry.savedStyle = GetWindowLongW(window, GWL_STYLE);
    GetWindowThreadProcessId(window, &entry.processId);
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

// Detaches, then takes the window out; the copy stays valid whatever the
// calls of the detach let in.
void Release(const RegisteredWindow& entry)
{
    DetachFromDesktop(entry);
    RemoveEntriesOf(Table(), entry.handle);
    WritePinnedRecord();
    CloseCompanion(entry.handle);
}

// A window that is gone has nothing to give back.
void Forget(HWND window)
{
    RemoveEntriesOf(Table(), window);
    WritePinnedRecord();
    CloseCompanion(window);
}

enum class ReleaseCause { ByUser, ByLowpane };

// The one release of a pinned window, whoever asks for it.
void ReleaseOne(const RegisteredWindow& entry, ReleaseCause cause, AnswerWalk* walk)
{
    if (!IsWindow(entry.handle)) {
        Forget(entry.handle);
        return;
    }
    const bool answers = walk ? WindowAnswersInWalk(walk, entry.handle) : WindowAnswers(entry.handle);
    // A window that did not answer stays, to be tried again.
    if (!answers) {
        return;
    }
    if (cause == ReleaseCause::ByUser) {
        // Before the release lets messages in: a scan in between must not pin it again.
        MarkReleasedByUser(entry.handle);
    }
    Release(entry);
}

void ReleaseEvery(ReleaseCause cause)
{
    AnswerWalk walk;
    BeginAnswerWalk(&walk, kReleaseAllWaitBudget);
    HWND after = nullptr;
    for (int index = NextRegisteredIndex(after); index >= 0; index = NextRegisteredIndex(after)) {
        const RegisteredWindow entry = Table().entries[index];
        after = entry.handle;
        ReleaseOne(entry, cause, &walk);
    }
}

void NoteNotPinned(const wchar_t* title, PinBy by)
{
    NotPinnedReport& report = g_pinning->NotPinned;
    if (report.count == 0) {
        wcsncpy_s(report.firstTitle, title, _TRUNCATE);
    }
    ++report.count;
    report.byHand = by == PinBy::Hand ? 1 : 0;
}

// The attachment did not hold: everything done to the window is put back
// and it is neither listed nor recorded.
void GiveBackUnpinned(const RegisteredWindow& entry)
{
    if (IsWindow(entry.handle) && WindowAnswers(entry.handle)) {
        DetachFromDesktop(entry);
    }
    RemoveEntriesOf(Table(), entry.handle);
    WritePinnedRecord();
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
    // Gone with an old desktop: the restart's stock-taking tells of it.
    if (g_pinning->Closing || !IsWindow(window)) {
        return;
    }
    const HWND parent = GetAncestor(window, GA_PARENT);
    if (parent == host) {
        // Asked only when there is something to do: a hung window must not
        // cost every tick a time-out.
        if (IsBehindWallpaper(window, host) && WindowAnswers(window)) {
            KeepAboveWallpaper(window, host);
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
        MoveToDesktopHost(window, host);
    }
}

struct ShowWalk {
    AnswerWalk answers;
    bool restore;
};

void ShowOne(const RegisteredWindow& entry, void* context)
{
    ShowWalk* walk = static_cast<ShowWalk*>(context);
    if (!WindowAnswersInWalk(&walk->answers, entry.handle)) {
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
    BeginAnswerWalk(&walk.answers, kShowWalkWaitBudget);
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

int RegisterWindow(HWND window, PinBy by)
{
    if (!MayBePinned(window) || !WindowAnswers(window)) {
        return 0;
    }
    // The question above let messages in: look again.
    if (!MayBePinned(window)) {
        return 0;
    }
    if (!FindDesktopHost()) {
        if (by == PinBy::Hand) {
            g_pinning->NotPinned.noDesktop = 1;
        } else {
            WaitForDesktop(window);
        }
        return 0;
    }
    const RegisteredWindow entry = DescribeWindow(window);
    // Read now, without asking the window: it may be gone when the user is told.
    wchar_t title[kWindowTextCapacity] = L"";
    InternalGetWindowText(window, title, kWindowTextCapacity);
    // Such a window would take the styles but stay where it is.
    if (g_runsAboveOurIntegrity(entry.processId)) {
        NoteNotPinned(title, by);
        return 0;
    }
    RegisteredWindowTable& table = Table();
    if (!MakeRoomForOneMore(table)) {
        return 0;
    }
    InsertInOrder(table, entry);
    // On disk before the window changes, so a crash from here on leaves it
    // to the next start.
    WritePinnedRecord();
    // The host check of the timer must not take it for a window that left.
    ++g_pinning->Attaching;
    const int ran = AttachToDesktop(window, StillWanted);
    --g_pinning->Attaching;
    if (StillWanted(window)) {
        if (ran == 0 || !IsUnderDesktopHost(window)) {
            NoteNotPinned(title, by);
            GiveBackUnpinned(entry);
            return 0;
        }
        g_pinning->DesktopHost = GetAncestor(window, GA_PARENT);
        LaunchCompanion(window);
        return 1;
    }
    // Cut short: either the program is closing, so the window goes back
    // now, or it was released meanwhile and the steps after that are undone.
    RegisteredWindow pinned = {};
    if (FindPinnedWindow(window, &pinned)) {
        ReleaseOne(pinned, ReleaseCause::ByLowpane, nullptr);
    } else if (WindowAnswers(window)) {
        DetachFromDesktop(entry);
    }
    return 0;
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
    if (!IsRegisteredWindow(window) || !WindowAnswers(window)) {
        return;
    }
    ShowWindowAsync(window, IsIconic(window) ? SW_RESTORE : SW_MINIMIZE);
}

void SyncCompanions()
{
    bool on = g_system->Settings.VIRTUAL_DESKTOP != 0;
    ForEachPinned(SyncCompanionOf, &on);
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
    if (!host || g_pinning->Closing || g_pinning->Attaching) {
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
        if (!WindowAnswers(window)) {
            continue;
        }
        wchar_t title[kWindowTextCapacity] = L"";
        InternalGetWindowText(window, title, kWindowTextCapacity);
        ++g_pinning->Attaching;
        AttachToDesktop(window);
        --g_pinning->Attaching;
        RegisteredWindow entry = {};
        // Checked as every pin is: one that did not hold is given back and told of.
        if (FindPinnedWindow(window, &entry) && !IsUnderDesktopHost(window)) {
            NoteNotPinned(title, PinBy::Program);
            GiveBackUnpinned(entry);
            continue;
        }
        LaunchCompanion(window);
    }
}

void WritePinnedRecord()
{
    // The record still names the windows of earlier runs that wait for the
    // desktop: rewriting it from the table would lose them.
    if (g_pinning->TakeBackWaits) {
        return;
    }
    WritePinnedRecordLines(Table().entries, Table().count);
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
    const RecordedWindows found = FindRecordedWindows();
    for (const RegisteredWindow& entry : found.windows) {
        InsertRegisteredWindow(entry);
    }
    WritePinnedRecord();
    // Their windows are in this record now; without it, they stay where they are.
    ForgetTakenRecords(found, Table().count == 0);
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
    InsertInOrder(table, entry);
    return 1;
}

void GiveBackAnsweringWindowsAfterCrash(UINT answerTimeout)
{
    const RegisteredWindowTable& table = Table();
    if (!table.entries || table.count <= 0 || table.count > table.capacity) {
        return;
    }
    for (int index = 0; index < table.count; ++index) {
        const RegisteredWindow entry = table.entries[index];
        // A hung window would hold the ending process; the record keeps it.
        if (WindowAnswersWithin(entry.handle, answerTimeout)) {
            DetachFromDesktop(entry);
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
