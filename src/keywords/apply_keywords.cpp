#include "keywords/apply_keywords.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

#include "keywords/keyword_texts.h"
#include "keywords/matchers.h"
#include "pinning/candidates.h"
#include "pinning/registered_windows.h"
#include "system/shell_open.h"

namespace {

bool s_applying = false;
// The memory message of a pass runs a modal loop in which the tray menu
// may refill the candidate list; the pass walks its own copy.
CandidateList s_passCandidates;

}  // namespace

bool KeywordPassRunning()
{
    return s_applying;
}

bool EnterKeywordPass()
{
    if (s_applying) {
        return false;
    }
    s_applying = true;
    return true;
}

void LeaveKeywordPass()
{
    s_applying = false;
}

void ApplyKeywords(bool skipUntitled)
{
    // A middle click or menu command while the memory message is up would
    // otherwise start a second pass inside this one.
    if (!EnterKeywordPass()) {
        return;
    }

    CandidateList& passCandidates = s_passCandidates;
    const int count = CollectCandidates(skipUntitled);
    passCandidates.count = count;
    for (int i = 0; i < count; ++i) {
        passCandidates.candidates[i] = Candidates().candidates[i];
    }

    KeywordPass* pass = static_cast<KeywordPass*>(HeapAlloc(GetProcessHeap(), 0, sizeof(KeywordPass)));
    if (pass) {
        BeginKeywordPass(pass);
    }
    wchar_t label[kWindowLabelCapacity];
    // Pinned together after the pass, so the record is written once before
    // and once after rather than before each window.
    std::vector<HWND> hits;
    // The memory message lets messages in; once the program is closing,
    // nothing more is pinned.
    for (int i = 0; i < count && !ProgramIsClosing(); ++i) {
        const CandidateWindow& candidate = passCandidates.candidates[i];
        FormatWindowLabel(candidate.title, candidate.className, label, kWindowLabelCapacity);
        const int hit = pass ? MatchKeywordPass(pass, label, candidate.handle) : -1;
        if (hit < 0) {
            // This candidate is skipped; the next one tries again.
            MessageBoxW(nullptr, LOWPANE_TEXT_KEYWORD_MEMORY_FAILED, LOWPANE_TEXT_KEYWORD_ERROR_CAPTION, MB_ICONERROR);
        } else if (hit) {
            hits.push_back(candidate.handle);
        }
    }
    if (!hits.empty() && !ProgramIsClosing()) {
        RegisterWindows(hits.data(), static_cast<int>(hits.size()));
    }
    if (pass) {
        EndKeywordPass(pass);
        HeapFree(GetProcessHeap(), 0, pass);
    }
    LeaveKeywordPass();
}

// A new keyword file holds only the UTF-16LE mark, so an editor keeps it UTF-16LE.
static int CreateEmptyKeywordFile(const wchar_t* path)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Made by someone else in the meantime: it exists now, which is all that is needed.
        return GetLastError() == ERROR_FILE_EXISTS && PathFileExistsW(path) ? 1 : 0;
    }
    static const unsigned char kMark[2] = {0xFF, 0xFE};
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, kMark, sizeof kMark, &written, nullptr);
    CloseHandle(file);
    if (!wrote || written != sizeof kMark) {
        DeleteFileW(path);
        return 0;
    }
    return 1;
}

int EditKeywordFile(KeywordKind kind)
{
    wchar_t path[kPathCapacity];
    if (!KeywordFilePath(kind, path, kPathCapacity)) {
        return 0;
    }
    const DWORD attributes = GetFileAttributesW(path);
    // A folder in the file's place is no keyword file: it is neither made nor opened.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return 0;
    }
    if (!PathFileExistsW(path) && !CreateEmptyKeywordFile(path)) {
        return 0;
    }
    ShellOpen(nullptr, path);
    return 1;
}
