#include "keywords/auto_apply.h"

#include <stdint.h>

#include <algorithm>

#include "app/app_state.h"
#include "keywords/matchers.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"

namespace {

// A window as it was last tested or noted, by a fingerprint of its title
// (its class never changes): an unchanged window is not matched again at
// every scan, and costs no more than reading its title.
struct SeenWindow {
    HWND handle;
    uint64_t titleHash;
};

// Far more visible top-level windows than a desktop holds; windows past
// it wait until others have gone.
constexpr int kSeenCapacity = 4096;
SeenWindow s_seen[kSeenCapacity];  // ascending handle order
int s_seenCount = 0;
SeenWindow s_next[kSeenCapacity];
int s_nextCount = 0;
HWND s_hits[kSeenCapacity];
int s_hitCount = 0;

// A window the user released, with its owner: a handle alone may come
// back for another program's window.
struct ReleasedWindow {
    HWND handle;
    DWORD processId;
    DWORD threadId;
};

constexpr int kReleasedCapacity = 1024;
ReleasedWindow s_released[kReleasedCapacity];
int s_releasedCount = 0;

// Window events come in bursts; one scan shortly after the first of them.
constexpr UINT kEventScanDelay = 100;  // milliseconds

bool s_watching = false;
bool s_scanning = false;
bool s_eventScanPending = false;
HWND s_mainWindow = nullptr;
HWINEVENTHOOK s_createShowHook = nullptr;
HWINEVENTHOOK s_nameChangeHook = nullptr;
KeywordPass s_pass;

uint64_t HashTitle(const wchar_t* title)
{
    // FNV-1a over the UTF-16 units.
    uint64_t hash = 14695981039346656037ull;
    for (const wchar_t* p = title; *p; ++p) {
        hash ^= static_cast<uint16_t>(*p);
        hash *= 1099511628211ull;
    }
    return hash;
}

const SeenWindow* FindSeen(HWND window)
{
    const SeenWindow* begin = s_seen;
    const SeenWindow* end = s_seen + s_seenCount;
    const SeenWindow* found = std::lower_bound(
        begin, end, window, [](const SeenWindow& seen, HWND h) { return seen.handle < h; });
    return found != end && found->handle == window ? found : nullptr;
}

bool IsSameWindow(const ReleasedWindow& released)
{
    DWORD processId = 0;
    const DWORD threadId = GetWindowThreadProcessId(released.handle, &processId);
    return threadId != 0 && threadId == released.threadId && processId == released.processId;
}

bool IsReleasedByUser(HWND window)
{
    for (int i = 0; i < s_releasedCount; ++i) {
        if (s_released[i].handle == window) {
            return IsSameWindow(s_released[i]);
        }
    }
    return false;
}

// Room for one more mark: first the windows that are gone, then the oldest.
void MakeRoomForReleased()
{
    int kept = 0;
    for (int i = 0; i < s_releasedCount; ++i) {
        if (IsSameWindow(s_released[i])) {
            s_released[kept++] = s_released[i];
        }
    }
    s_releasedCount = kept;
    if (s_releasedCount == kReleasedCapacity) {
        std::copy(s_released + 1, s_released + s_releasedCount, s_released);
        s_releasedCount -= 1;
    }
}

// 1 on a hit, 0 on none, -1 when it could not be decided now.
int TestLabel(const wchar_t* label)
{
    BeginKeywordPass(&s_pass);
    const int hit = MatchKeywordPass(&s_pass, label);
    EndKeywordPass(&s_pass);
    return hit;
}

BOOL CALLBACK ScanWindowProc(HWND window, LPARAM testNewWindows)
{
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    if (s_nextCount == kSeenCapacity) {
        return FALSE;
    }
    wchar_t title[kWindowTextCapacity];
    if (GetWindowTextW(window, title, kWindowTextCapacity) == 0) {
        title[0] = L'\0';
    }
    const uint64_t hash = HashTitle(title);
    const SeenWindow* before = FindSeen(window);
    if (before && before->titleHash == hash) {
        s_next[s_nextCount++] = *before;
        return TRUE;
    }
    CandidateWindow candidate;
    if (!ReadCandidate(window, &candidate)) {
        return TRUE;
    }
    if (testNewWindows && !IsReleasedByUser(window)) {
        wchar_t label[kWindowLabelCapacity];
        FormatWindowLabel(candidate.title, candidate.className, label, kWindowLabelCapacity);
        const int hit = TestLabel(label);
        if (hit < 0) {
            // Not noted, so the next scan tries it again.
            return TRUE;
        }
        if (hit) {
            s_hits[s_hitCount++] = window;
        }
    }
    s_next[s_nextCount++] = SeenWindow{window, HashTitle(candidate.title)};
    return TRUE;
}

// Notes every candidate window; with testNewWindows, pins those that are
// new or renamed since the last scan and hit by the current set.
void Scan(bool testNewWindows)
{
    if (s_scanning) {
        return;
    }
    s_scanning = true;
    s_nextCount = 0;
    s_hitCount = 0;
    EnumWindows(ScanWindowProc, testNewWindows ? 1 : 0);
    std::sort(s_next, s_next + s_nextCount,
              [](const SeenWindow& a, const SeenWindow& b) { return a.handle < b.handle; });
    std::copy(s_next, s_next + s_nextCount, s_seen);
    s_seenCount = s_nextCount;

    // Pinned after the enumeration, each checked again: it may have been
    // hidden or pinned since it was tested.
    for (int i = 0; i < s_hitCount; ++i) {
        CandidateWindow candidate;
        if (!g_app.Closing && ReadCandidate(s_hits[i], &candidate)) {
            RegisterWindow(s_hits[i]);
        }
    }
    s_scanning = false;
}

// Out of context, so this runs on the main thread inside its message
// retrieval, possibly deep inside another operation: it only asks for a scan.
void CALLBACK OnWindowEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD)
{
    if (!s_watching || event == EVENT_OBJECT_DESTROY || objectId != OBJID_WINDOW || childId != CHILDID_SELF ||
        !window) {
        return;
    }
    if (GetAncestor(window, GA_PARENT) != GetDesktopWindow()) {
        return;
    }
    if (!s_eventScanPending) {
        s_eventScanPending = SetTimer(s_mainWindow, kAutoApplyEventTimer, kEventScanDelay, nullptr) != 0;
    }
}

void StartWatching(HWND mainWindow)
{
    s_mainWindow = mainWindow;
    s_seenCount = 0;
    // Switching on pins nothing by itself: what is there now is only noted.
    Scan(false);
    s_watching = true;
    SetTimer(mainWindow, kAutoApplyScanTimer, kAutoApplyScanInterval, nullptr);
    const DWORD flags = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;
    s_createShowHook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, nullptr, OnWindowEvent, 0, 0, flags);
    s_nameChangeHook =
        SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, OnWindowEvent, 0, 0, flags);
}

void StopWatching(HWND mainWindow)
{
    if (s_createShowHook) {
        UnhookWinEvent(s_createShowHook);
    }
    if (s_nameChangeHook) {
        UnhookWinEvent(s_nameChangeHook);
    }
    s_createShowHook = nullptr;
    s_nameChangeHook = nullptr;
    KillTimer(mainWindow, kAutoApplyScanTimer);
    KillTimer(mainWindow, kAutoApplyEventTimer);
    s_watching = false;
    s_eventScanPending = false;
    s_seenCount = 0;
}

}  // namespace

void SyncAutoApply(HWND mainWindow)
{
    const bool on = g_app.Settings.AUTO_APPLY != 0;
    if (on == s_watching) {
        return;
    }
    if (on) {
        StartWatching(mainWindow);
    } else {
        StopWatching(mainWindow);
    }
}

void StopAutoApply()
{
    if (s_watching) {
        StopWatching(s_mainWindow);
    }
    s_releasedCount = 0;
}

void OnAutoApplyTimer(HWND mainWindow, WPARAM timerId)
{
    if (timerId == kAutoApplyEventTimer) {
        KillTimer(mainWindow, kAutoApplyEventTimer);
        s_eventScanPending = false;
    } else if (timerId != kAutoApplyScanTimer) {
        return;
    }
    // A scan put off now is made at the next tick.
    if (!s_watching || PinningMustWait()) {
        return;
    }
    Scan(true);
}

void MarkReleasedByUser(HWND window)
{
    DWORD processId = 0;
    const DWORD threadId = GetWindowThreadProcessId(window, &processId);
    if (threadId == 0) {
        return;
    }
    const ReleasedWindow mark = {window, processId, threadId};
    for (int i = 0; i < s_releasedCount; ++i) {
        if (s_released[i].handle == window) {
            s_released[i] = mark;
            return;
        }
    }
    if (s_releasedCount == kReleasedCapacity) {
        MakeRoomForReleased();
    }
    s_released[s_releasedCount++] = mark;
}

void MarkAllReleasedByUser()
{
    const RegisteredWindowTable& table = g_app.Registered;
    for (int index = 0; index < table.count; ++index) {
        MarkReleasedByUser(table.entries[index].handle);
    }
}

bool PinningMustWait()
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    const bool inMenu = GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE) != 0;
    return g_app.Closing || g_app.ApplyingKeywords || inMenu;
}
