#include "pinning/registered_windows.h"

#include "pinning/companion.h"
#include "pinning/desktop_attach.h"
#include "pinning/pinned_record.h"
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

bool MayBePinned(HWND window)
{
    return !g_app.Closing && IsVisibleTopLevelWindow(window) && FindRegisteredIndex(window) < 0;
}

// Attaching lets messages in at every step: a nested release or the
// program's end may have taken the window out of the table meanwhile.
bool StillWanted(HWND window)
{
    return !g_app.Closing && FindRegisteredIndex(window) >= 0;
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
    RemoveEntriesOf(g_app.Registered, entry.handle);
    WritePinnedRecord();
    CloseCompanion(entry.handle);
}

// A window that is gone has nothing to give back.
void Forget(HWND window)
{
    RemoveEntriesOf(g_app.Registered, window);
    WritePinnedRecord();
    CloseCompanion(window);
}

}  // namespace

int FindRegisteredIndex(HWND window)
{
    if (!window) {
        return -1;
    }
    const RegisteredWindowTable& table = g_app.Registered;
    const int index = FirstIndexAbove(table, HandleValue(window) - 1);
    if (index < table.count && table.entries[index].handle == window) {
        return index;
    }
    return -1;
}

int NextRegisteredIndex(HWND after)
{
    const RegisteredWindowTable& table = g_app.Registered;
    const int index = after ? FirstIndexAbove(table, HandleValue(after)) : 0;
    return index < table.count ? index : -1;
}

int RegisterWindow(HWND window)
{
    if (!MayBePinned(window) || !WindowAnswers(window)) {
        return 0;
    }
    // The question above let messages in: look again.
    if (!MayBePinned(window)) {
        return 0;
    }
    const RegisteredWindow entry = DescribeWindow(window);
    RegisteredWindowTable& table = g_app.Registered;
    if (!MakeRoomForOneMore(table)) {
        return 0;
    }
    InsertInOrder(table, entry);
    // On disk before the window changes, so a crash from here on leaves it
    // to the next start.
    WritePinnedRecord();
    // Its result is ignored: the entry stays even when no parent was found.
    AttachToDesktop(window, StillWanted);
    if (StillWanted(window)) {
        return 1;
    }
    // Cut short: either the program is closing, so the window goes back
    // now, or it was released meanwhile and the steps after that are undone.
    const int index = FindRegisteredIndex(window);
    if (index >= 0) {
        UnregisterWindow(index);
    } else if (WindowAnswers(window)) {
        DetachFromDesktop(entry);
    }
    return 0;
}

void UnregisterWindow(int index)
{
    const RegisteredWindowTable& table = g_app.Registered;
    // A stale menu index must not read past the entries in use.
    if (index < 0 || index >= table.count) {
        return;
    }
    const RegisteredWindow entry = table.entries[index];
    if (!IsWindow(entry.handle)) {
        Forget(entry.handle);
    } else if (WindowAnswers(entry.handle)) {
        Release(entry);
    }
}

void UnregisterAll()
{
    AnswerWalk walk;
    BeginAnswerWalk(&walk, kReleaseAllWaitBudget);
    HWND after = nullptr;
    for (int index = NextRegisteredIndex(after); index >= 0; index = NextRegisteredIndex(after)) {
        const RegisteredWindow entry = g_app.Registered.entries[index];
        after = entry.handle;
        if (!IsWindow(entry.handle)) {
            Forget(entry.handle);
        } else if (WindowAnswersInWalk(&walk, entry.handle)) {
            Release(entry);
        }
        // A window that did not answer stays, to be tried again.
    }
}

void PruneClosedWindows(RegisteredWindowVisitor visitor, void* context)
{
    HWND after = nullptr;
    for (int index = NextRegisteredIndex(after); index >= 0; index = NextRegisteredIndex(after)) {
        after = g_app.Registered.entries[index].handle;
        if (!IsWindow(after)) {
            // Nothing to detach: the window is gone.
            Forget(after);
        }
    }
    if (!visitor) {
        return;
    }
    // Read afresh at every step, in case the visitor lets messages in.
    for (int index = 0; index < g_app.Registered.count; ++index) {
        visitor(index, g_app.Registered.entries[index].handle, context);
    }
}

void FreeRegisteredWindowTable()
{
    RegisteredWindowTable& table = g_app.Registered;
    if (table.entries) {
        HeapFree(GetProcessHeap(), 0, table.entries);
    }
    table.entries = nullptr;
    table.count = 0;
    table.capacity = 0;
}

bool IsRegisteredWindow(HWND window)
{
    return FindRegisteredIndex(window) >= 0;
}

int InsertRegisteredWindow(const RegisteredWindow& entry)
{
    RegisteredWindowTable& table = g_app.Registered;
    if (IsRegisteredWindow(entry.handle) || !MakeRoomForOneMore(table)) {
        return 0;
    }
    InsertInOrder(table, entry);
    return 1;
}
