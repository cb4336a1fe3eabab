#include "pinning/companion.h"

#include <psapi.h>
#include <shlwapi.h>
#include <wchar.h>

#include "pinning/pinning_state.h"
#include "system/handles.h"

namespace {

constexpr int kCompanionTextCapacity = 1024;
const wchar_t kCompanionImageName[] = L"virtual_desktop.exe";

struct CompanionSearch {
    HWND pinnedWindow;
    HWND companionWindow;  // null until found
};

bool IsCompanionProcess(DWORD processId)
{
    // Reading the image name needs no more than this; asking for all access
    // is refused for processes the search must still be able to recognise.
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        return false;
    }
    wchar_t imageName[kCompanionTextCapacity] = {};
    const DWORD length = GetProcessImageFileNameW(process.get(), imageName, kCompanionTextCapacity);
    process.reset();
    if (length == 0) {
        return false;
    }
    const wchar_t* lastBackslash = wcsrchr(imageName, L'\\');
    const wchar_t* fileName = lastBackslash ? lastBackslash + 1 : imageName;
    return wcscmp(fileName, kCompanionImageName) == 0;
}

bool TitleNamesWindow(HWND candidate, HWND pinnedWindow)
{
    wchar_t title[kCompanionTextCapacity] = {};
    GetWindowTextW(candidate, title, kCompanionTextCapacity);
    const int number = StrToIntW(title);
    // Window handles carry 32 significant bits, and a title number beyond
    // the range of an int comes back from StrToIntW reduced the same way, so
    // both sides are compared by their low 32 bits. Zero is what a title
    // without leading digits gives; it never names a window.
    return number != 0 &&
           static_cast<UINT32>(number) == static_cast<UINT32>(reinterpret_cast<UINT_PTR>(pinnedWindow));
}

BOOL CALLBACK CheckCompanionCandidate(HWND window, LPARAM context)
{
    CompanionSearch* search = reinterpret_cast<CompanionSearch*>(context);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (!IsCompanionProcess(processId)) {
        return TRUE;
    }
    if (!TitleNamesWindow(window, search->pinnedWindow)) {
        return TRUE;
    }
    search->companionWindow = window;
    return FALSE;
}

// Made once, from the program's folder.
wchar_t s_companionPath[kPathCapacity];

bool BuildCompanionPath()
{
    if (_snwprintf_s(s_companionPath, kPathCapacity, _TRUNCATE, L"%lsvirtual_desktop\\virtual_desktop.exe",
                     CurrentPinningSetUp().ProgramDirectory) < 0) {
        // A cut path could name some other file.
        s_companionPath[0] = L'\0';
        return false;
    }
    return true;
}

// The length of a title prefix in quoted form, between its quotation
// marks, as the title-cutting scan below counts it.
struct QuotedScan {
    size_t written;      // up to the last character that is no backslash
    size_t backslashes;  // the run after it, doubled before the closing mark
};

void AddToScan(QuotedScan& scan, wchar_t c)
{
    if (c == L'\\') {
        ++scan.backslashes;
    } else if (c == L'"') {
        scan.written += 2 * scan.backslashes + 2;
        scan.backslashes = 0;
    } else {
        scan.written += scan.backslashes + 1;
        scan.backslashes = 0;
    }
}

// The longest prefix of title whose quoted form takes at most `room`
// characters. The quoted length can shrink as the prefix grows (a run of
// backslashes costs double only before a quotation mark or the end), so
// the whole title is scanned. A surrogate pair is never split.
size_t FittingTitleLength(const wchar_t* title, size_t room)
{
    QuotedScan scan = {0, 0};
    size_t best = 0;
    for (size_t k = 0; title[k] != L'\0'; ++k) {
        AddToScan(scan, title[k]);
        const bool splitsPair = IS_HIGH_SURROGATE(title[k]) && IS_LOW_SURROGATE(title[k + 1]);
        if (!splitsPair && scan.written + 2 * scan.backslashes <= room) {
            best = k + 1;
        }
    }
    return best;
}

// Writes title[0, length) quoted for the argument parser: backslashes stand
// for themselves unless they come before a quotation mark or the closing
// mark, where each is doubled; a quotation mark gets a backslash.
void WriteQuotedTitle(const wchar_t* title, size_t length, wchar_t* out)
{
    size_t backslashes = 0;
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = title[i];
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        const size_t copies = c == L'"' ? 2 * backslashes + 1 : backslashes;
        for (size_t b = 0; b < copies; ++b) {
            *out++ = L'\\';
        }
        *out++ = c;
        backslashes = 0;
    }
    for (size_t b = 0; b < 2 * backslashes; ++b) {
        *out++ = L'\\';
    }
    *out++ = L'"';
    *out = L'\0';
}

}  // namespace

bool BuildCompanionCommandLine(const wchar_t* companionPath, HWND pinnedWindow, DWORD processId,
                               const wchar_t* title, wchar_t* commandLine, size_t capacity)
{
    if (capacity == 0) {
        return false;
    }
    const unsigned long long handleValue = reinterpret_cast<UINT_PTR>(pinnedWindow);
    const int headLength = _snwprintf_s(commandLine, capacity, _TRUNCATE, L"\"%ls\" \"%llu\" \"%lu\" \"",
                                        companionPath, handleValue, static_cast<unsigned long>(processId));
    // The title's closing quotation mark and the terminator must fit too.
    if (headLength < 0 || static_cast<size_t>(headLength) + 2 > capacity) {
        commandLine[0] = L'\0';
        return false;
    }
    const size_t room = capacity - static_cast<size_t>(headLength) - 2;
    WriteQuotedTitle(title, FittingTitleLength(title, room), commandLine + headLength);
    return true;
}

HWND FindCompanionWindow(HWND pinnedWindow)
{
    if (!pinnedWindow) {
        return nullptr;
    }
    CompanionSearch search = {pinnedWindow, nullptr};
    EnumWindows(CheckCompanionCandidate, reinterpret_cast<LPARAM>(&search));
    return search.companionWindow;
}

void LaunchCompanion(HWND pinnedWindow)
{
    if (CurrentPinningSetUp().VIRTUAL_DESKTOP == 0 || CurrentPinningSetUp().Windows10OrLater == 0) {
        return;
    }
    if (FindCompanionWindow(pinnedWindow)) {
        return;
    }
    if (s_companionPath[0] == L'\0' && !BuildCompanionPath()) {
        return;
    }
    if (!PathFileExistsW(s_companionPath)) {
        return;
    }

    DWORD processId = 0;
    GetWindowThreadProcessId(pinnedWindow, &processId);
    wchar_t title[kCompanionTextCapacity] = {};
    GetWindowTextW(pinnedWindow, title, kCompanionTextCapacity);
    wchar_t commandLine[kCompanionTextCapacity] = {};
    if (!BuildCompanionCommandLine(s_companionPath, pinnedWindow, processId, title, commandLine,
                                   kCompanionTextCapacity)) {
        return;
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        // The companion runs on its own; nothing of it is kept.
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}

void CloseCompanion(HWND pinnedWindow)
{
    if (CurrentPinningSetUp().Windows10OrLater == 0) {
        return;
    }
    HWND companion = FindCompanionWindow(pinnedWindow);
    if (companion) {
        PostMessageW(companion, WM_CLOSE, 0, 0);
    }
}

const wchar_t* CompanionPath()
{
    return s_companionPath;
}

void ResetCompanions()
{
    s_companionPath[0] = L'\0';
}
