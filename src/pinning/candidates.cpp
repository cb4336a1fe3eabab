#include "pinning/candidates.h"

#include <wchar.h>

#include "pinning/registered_windows.h"

bool IsShellWindowClass(const wchar_t* className)
{
    static const wchar_t* const kShellClasses[] = {L"Shell_TrayWnd", L"Shell_SecondaryTrayWnd", L"Progman",
                                                   L"WorkerW"};
    for (const wchar_t* shellClass : kShellClasses) {
        // Class names are compared without regard to case, as the system does.
        if (_wcsicmp(className, shellClass) == 0) {
            return true;
        }
    }
    return false;
}

bool IsNeverCandidate(HWND window, const wchar_t* className)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId == GetCurrentProcessId() || IsShellWindowClass(className);
}

bool ReadCandidate(HWND window, bool skipUntitled, CandidateWindow* candidate)
{
    if (!IsWindowVisible(window)) {
        return false;
    }
    if (GetWindowTextW(window, candidate->title, kWindowTextCapacity) == 0) {
        candidate->title[0] = L'\0';
    }
    if (skipUntitled && candidate->title[0] == L'\0') {
        return false;
    }
    if (IsRegisteredWindow(window)) {
        return false;
    }
    if (GetClassNameW(window, candidate->className, kWindowTextCapacity) == 0) {
        candidate->className[0] = L'\0';
    }
    if (IsNeverCandidate(window, candidate->className)) {
        return false;
    }
    candidate->handle = window;
    return true;
}

namespace {

CandidateList s_candidates;

BOOL CALLBACK CollectCandidateProc(HWND window, LPARAM skipUntitled)
{
    CandidateList& list = s_candidates;
    // Checked before anything else, so a full list costs no window call.
    if (list.count >= kMaxCandidates) {
        return FALSE;
    }
    // A window passed over leaves its slot to the next one.
    if (ReadCandidate(window, skipUntitled != 0, &list.candidates[list.count])) {
        list.count += 1;
    }
    return TRUE;
}

}  // namespace

const CandidateList& Candidates()
{
    return s_candidates;
}

void ResetCandidates()
{
    s_candidates.count = 0;
}

HWND CandidateAt(int index)
{
    const CandidateList& list = s_candidates;
    // Any process may post WM_COMMAND: a slot past the list holds no
    // candidate of the last menu.
    return index >= 0 && index < list.count ? list.candidates[index].handle : nullptr;
}

int CollectCandidates(bool skipUntitled)
{
    s_candidates.count = 0;
    EnumWindows(CollectCandidateProc, skipUntitled ? 1 : 0);
    return s_candidates.count;
}

void FormatWindowLabel(const wchar_t* title, const wchar_t* className, wchar_t* label, size_t capacity)
{
    // Both texts are arguments, never the format: titles are outside text.
    _snwprintf_s(label, capacity, _TRUNCATE, L"%ls\xFF08%ls\xFF09", title, className);
}
