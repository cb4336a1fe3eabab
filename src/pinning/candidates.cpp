#include "pinning/candidates.h"

#include <wchar.h>

static bool IsRegistered(HWND window)
{
    const RegisteredWindowTable& table = g_app.Registered;
    for (int index = 0; index < table.count; ++index) {
        if (table.entries[index].handle == window) {
            return true;
        }
    }
    return false;
}

static BOOL CALLBACK CollectCandidateProc(HWND window, LPARAM)
{
    CandidateList& list = g_app.Candidates;
    // Checked before anything else, so a full list costs no window call.
    if (list.count >= kMaxCandidates) {
        return FALSE;
    }
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    CandidateWindow& candidate = list.candidates[list.count];
    if (GetWindowTextW(window, candidate.title, kWindowTextCapacity) == 0) {
        candidate.title[0] = L'\0';
    }
    if (g_app.Settings.NO_TITLE != 0 && candidate.title[0] == L'\0') {
        return TRUE;
    }
    if (IsRegistered(window)) {
        return TRUE;
    }
    candidate.handle = window;
    if (GetClassNameW(window, candidate.className, kWindowTextCapacity) == 0) {
        candidate.className[0] = L'\0';
    }
    list.count += 1;
    return TRUE;
}

int CollectCandidates()
{
    g_app.Candidates.count = 0;
    EnumWindows(CollectCandidateProc, 0);
    return g_app.Candidates.count;
}

void FormatWindowLabel(const wchar_t* title, const wchar_t* className, wchar_t* label, size_t capacity)
{
    // Both texts are arguments, never the format: titles are outside text.
    _snwprintf_s(label, capacity, _TRUNCATE, L"%ls\xFF08%ls\xFF09", title, className);
}
