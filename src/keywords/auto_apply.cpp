#include "keywords/auto_apply.h"

#include <stdint.h>

#include <algorithm>
#include <vector>

#include "keywords/apply_keywords.h"
#include "keywords/matchers.h"
#include "pinning/candidates.h"
#include "pinning/pinning_state.h"
#include "pinning/registered_windows.h"
#include "pinning/released_by_user.h"
#include "system/system_state.h"

namespace {

// Window events come in bursts; one scan shortly after the first of them.
constexpr UINT kEventScanDelay = 100;  // milliseconds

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

// What automatic pinning keeps between its scans.
struct AutoApplyState {
    SeenWindow Seen[kSeenCapacity];  // ascending handle order
    int SeenCount;
    SeenWindow Next[kSeenCapacity];
    int NextCount;
    HWND Hits[kSeenCapacity];
    int HitCount;
    bool Watching;
    bool Scanning;
    bool EventScanPending;
    HWND MainWindow;
    HWINEVENTHOOK CreateShowHook;
    HWINEVENTHOOK NameChangeHook;
    KeywordPass Pass;
};

AutoApplyState s_auto;

AutoApplyState& Auto()
{
    return s_auto;
}

bool SkipUntitled()
{
    return System().Settings.NO_TITLE != 0;
}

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
    const SeenWindow* begin = Auto().Seen;
    const SeenWindow* end = Auto().Seen + Auto().SeenCount;
    const SeenWindow* found = std::lower_bound(
        begin, end, window, [](const SeenWindow& seen, HWND h) { return seen.handle < h; });
    return found != end && found->handle == window ? found : nullptr;
}

// 1 on a hit, 0 on none, -1 when it could not be decided now.
int TestWindow(const wchar_t* label, HWND window)
{
    BeginKeywordPass(&Auto().Pass);
    const int hit = MatchKeywordPass(&Auto().Pass, label, window);
    EndKeywordPass(&Auto().Pass);
    return hit;
}

BOOL CALLBACK ScanWindowProc(HWND window, LPARAM testNewWindows)
{
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    if (Auto().NextCount == kSeenCapacity) {
        return FALSE;
    }
    wchar_t title[kWindowTextCapacity];
    if (GetWindowTextW(window, title, kWindowTextCapacity) == 0) {
        title[0] = L'\0';
    }
    const uint64_t hash = HashTitle(title);
    const SeenWindow* before = FindSeen(window);
    if (before && before->titleHash == hash) {
        Auto().Next[Auto().NextCount++] = *before;
        return TRUE;
    }
    CandidateWindow candidate;
    if (!ReadCandidate(window, SkipUntitled(), &candidate)) {
        return TRUE;
    }
    if (testNewWindows && !IsReleasedByUser(window)) {
        wchar_t label[kWindowLabelCapacity];
        FormatWindowLabel(candidate.title, candidate.className, label, kWindowLabelCapacity);
        const int hit = TestWindow(label, window);
        if (hit < 0) {
            // Not noted, so the next scan tries it again.
            return TRUE;
        }
        if (hit) {
            Auto().Hits[Auto().HitCount++] = window;
        }
    }
    Auto().Next[Auto().NextCount++] = SeenWindow{window, HashTitle(candidate.title)};
    return TRUE;
}

// Notes every candidate window; with testNewWindows, pins those that are
// new or renamed since the last scan and hit by the current set.
void Scan(bool testNewWindows)
{
    if (Auto().Scanning) {
        return;
    }
    Auto().Scanning = true;
    Auto().NextCount = 0;
    Auto().HitCount = 0;
    EnumWindows(ScanWindowProc, testNewWindows ? 1 : 0);
    std::sort(Auto().Next, Auto().Next + Auto().NextCount,
              [](const SeenWindow& a, const SeenWindow& b) { return a.handle < b.handle; });
    std::copy(Auto().Next, Auto().Next + Auto().NextCount, Auto().Seen);
    Auto().SeenCount = Auto().NextCount;

    // Pinned after the enumeration, each checked again: it may have been
    // hidden or pinned since it was tested.
    std::vector<HWND> stillHits;
    for (int i = 0; i < Auto().HitCount; ++i) {
        CandidateWindow candidate;
        if (ReadCandidate(Auto().Hits[i], SkipUntitled(), &candidate)) {
            stillHits.push_back(Auto().Hits[i]);
        }
    }
    if (!stillHits.empty() && !ProgramIsClosing()) {
        RegisterWindows(stillHits.data(), static_cast<int>(stillHits.size()));
    }
    Auto().Scanning = false;
}

// Out of context, so this runs on the main thread inside its message
// retrieval, possibly deep inside another operation: it only asks for a scan.
void CALLBACK OnWindowEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD)
{
    if (!Auto().Watching || event == EVENT_OBJECT_DESTROY || objectId != OBJID_WINDOW || childId != CHILDID_SELF ||
        !window) {
        return;
    }
    if (GetAncestor(window, GA_PARENT) != GetDesktopWindow()) {
        return;
    }
    if (!Auto().EventScanPending) {
        Auto().EventScanPending = SetTimer(Auto().MainWindow, kAutoApplyEventTimer, kEventScanDelay, nullptr) != 0;
    }
}

void StartWatching(HWND mainWindow)
{
    Auto().MainWindow = mainWindow;
    Auto().SeenCount = 0;
    // Switching on pins nothing by itself: what is there now is only noted.
    Scan(false);
    Auto().Watching = true;
    SetTimer(mainWindow, kAutoApplyScanTimer, kAutoApplyScanInterval, nullptr);
    const DWORD flags = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;
    Auto().CreateShowHook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, nullptr, OnWindowEvent, 0, 0, flags);
    Auto().NameChangeHook =
        SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, OnWindowEvent, 0, 0, flags);
}

void StopWatching(HWND mainWindow)
{
    if (Auto().CreateShowHook) {
        UnhookWinEvent(Auto().CreateShowHook);
    }
    if (Auto().NameChangeHook) {
        UnhookWinEvent(Auto().NameChangeHook);
    }
    Auto().CreateShowHook = nullptr;
    Auto().NameChangeHook = nullptr;
    KillTimer(mainWindow, kAutoApplyScanTimer);
    KillTimer(mainWindow, kAutoApplyEventTimer);
    Auto().Watching = false;
    Auto().EventScanPending = false;
    Auto().SeenCount = 0;
}

}  // namespace

void SyncAutoApply(HWND mainWindow)
{
    const bool on = System().Settings.AUTO_APPLY != 0;
    if (on == Auto().Watching) {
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
    if (Auto().Watching) {
        StopWatching(Auto().MainWindow);
    }
    ForgetReleasedByUser();
}

void ResetAutoApply()
{
    StopAutoApply();
    AutoApplyState& state = Auto();
    state.SeenCount = 0;
    state.NextCount = 0;
    state.HitCount = 0;
    state.Scanning = false;
    state.MainWindow = nullptr;
}

void OnAutoApplyTimer(HWND mainWindow, WPARAM timerId)
{
    if (timerId == kAutoApplyEventTimer) {
        KillTimer(mainWindow, kAutoApplyEventTimer);
        Auto().EventScanPending = false;
    } else if (timerId != kAutoApplyScanTimer) {
        return;
    }
    // A scan put off now is made at the next tick.
    if (!Auto().Watching || PinningMustWait()) {
        return;
    }
    Scan(true);
}

bool PinningMustWait()
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    const bool inMenu = GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE) != 0;
    return ProgramIsClosing() || KeywordPassRunning() || inMenu;
}
