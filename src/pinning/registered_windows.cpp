#include "pinning/registered_windows.h"

#include "pinning/companion.h"
#include "pinning/desktop_attach.h"
#include "pinning/pinned_record.h"

void* GrowOnProcessHeap(void* block, SIZE_T bytes)
{
    if (block) {
        return HeapReAlloc(GetProcessHeap(), 0, block, bytes);
    }
    return HeapAlloc(GetProcessHeap(), 0, bytes);
}

RegisteredTableGrowProc g_growRegisteredTable = GrowOnProcessHeap;

static UINT_PTR HandleValue(HWND window)
{
    return reinterpret_cast<UINT_PTR>(window);
}

// Room for one more entry; false leaves the table empty.
static bool MakeRoomForOneMore(RegisteredWindowTable& table)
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

// The entries before the last one are in order already, so moving the last
// one down to its place sorts the table; it goes after equal handles.
static void SortLastEntryIntoPlace(RegisteredWindowTable& table)
{
    int index = table.count - 1;
    const RegisteredWindow entry = table.entries[index];
    while (index > 0 && HandleValue(table.entries[index - 1].handle) > HandleValue(entry.handle)) {
        table.entries[index] = table.entries[index - 1];
        --index;
    }
    table.entries[index] = entry;
}

int RegisterWindow(HWND window)
{
    RegisteredWindowTable& table = g_app.Registered;
    if (!MakeRoomForOneMore(table)) {
        return 0;
    }
    RegisteredWindow& entry = table.entries[table.count];
    // Read before anything changes the window: these are what release puts back.
    entry.handle = window;
    entry.savedExStyle = GetWindowLongW(window, GWL_EXSTYLE);
    entry.savedStyle = GetWindowLongW(window, GWL_STYLE);
    entry.processId = 0;
    GetWindowThreadProcessId(window, &entry.processId);
    entry.placement = WINDOWPLACEMENT{};
    entry.placement.length = sizeof(WINDOWPLACEMENT);
    GetWindowPlacement(window, &entry.placement);
    table.count += 1;
    SortLastEntryIntoPlace(table);
    WritePinnedRecord();
    AttachToDesktop(window);
    return 1;
}

// Removes every entry with this handle in one pass, keeping the order of the rest.
static void RemoveEntriesOf(RegisteredWindowTable& table, HWND window)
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

void UnregisterWindow(int index)
{
    RegisteredWindowTable& table = g_app.Registered;
    // A stale menu index must not read past the entries in use.
    if (index < 0 || index >= table.count) {
        return;
    }
    const RegisteredWindow entry = table.entries[index];
    DetachFromDesktop(entry);
    RemoveEntriesOf(table, entry.handle);
    WritePinnedRecord();
    CloseCompanion(entry.handle);
}

void UnregisterAll()
{
    while (g_app.Registered.count != 0) {
        UnregisterWindow(0);
    }
}

void PruneClosedWindows(RegisteredWindowVisitor visitor, void* context)
{
    RegisteredWindowTable& table = g_app.Registered;
    int dropped = 0;
    for (int index = 0; index < table.count; ++index) {
        const RegisteredWindow entry = table.entries[index];
        if (!IsWindow(entry.handle)) {
            // Nothing to detach: the window is gone.
            CloseCompanion(entry.handle);
            ++dropped;
            continue;
        }
        table.entries[index - dropped] = entry;
        if (visitor) {
            visitor(index - dropped, entry.handle, context);
        }
    }
    table.count -= dropped;
    if (dropped != 0) {
        WritePinnedRecord();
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
    const RegisteredWindowTable& table = g_app.Registered;
    for (int index = 0; index < table.count; ++index) {
        if (table.entries[index].handle == window) {
            return true;
        }
    }
    return false;
}

int InsertRegisteredWindow(const RegisteredWindow& entry)
{
    RegisteredWindowTable& table = g_app.Registered;
    if (IsRegisteredWindow(entry.handle) || !MakeRoomForOneMore(table)) {
        return 0;
    }
    table.entries[table.count] = entry;
    table.count += 1;
    SortLastEntryIntoPlace(table);
    return 1;
}
