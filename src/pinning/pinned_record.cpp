#include "pinning/pinned_record.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "pinning/desktop_attach.h"
#include "pinning/finish_giving_back.h"
#include "pinning/pinned_record_line.h"
#include "pinning/pinning_notices.h"
#include "pinning/pinning_texts.h"
#include "pinning/window_identity.h"

// The file is ASCII text, one window a line (pinned_record_line.h).
// The first line names the process that wrote it and when (a FILETIME
// value in hex): a record from before the last start of Windows names
// processes and handles that are gone and may have come back for others.

namespace {

constexpr char kHeaderWord[] = "LOWPANE_PINNED_WINDOWS";
constexpr DWORD kMaxRecordBytes = 8 * 1024 * 1024;
constexpr DWORD kRecordLockWait = 10000;

struct Record {
    DWORD writerProcessId = 0;
    ULONGLONG writtenAt = 0;
    std::vector<RecordLine> lines;
};

void AppendFormat(std::string& out, const char* format, unsigned long long value)
{
    char number[32];
    snprintf(number, sizeof number, format, value);
    out += number;
}

// "LOWPANE_PINNED_WINDOWS <pid> <written at>"; false when the line is
// anything else.
bool ParseHeader(const std::string& line, Record* record)
{
    const std::string prefix = std::string(kHeaderWord) + " ";
    if (line.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    const std::string rest = line.substr(prefix.size());
    const size_t space = rest.find(' ');
    unsigned long long processId = 0, writtenAt = 0;
    if (space == std::string::npos || !ParseRecordNumber(rest.substr(0, space), 10, 0xFFFFFFFFull, &processId) ||
        processId == 0 || !ParseRecordNumber(rest.substr(space + 1), 16, ~0ull, &writtenAt)) {
        return false;
    }
    record->writerProcessId = static_cast<DWORD>(processId);
    record->writtenAt = writtenAt;
    return true;
}

Record ReadRecordAt(const wchar_t* path)
{
    Record record;
    if (path[0] == L'\0') {
        return record;
    }
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return record;
    }
    std::string bytes;
    char chunk[16384];
    DWORD read = 0;
    while (bytes.size() < kMaxRecordBytes && ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) {
        bytes.append(chunk, read);
    }
    CloseHandle(file);

    size_t start = 0;
    bool first = true;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // A last line without its end was cut short.
        if (end == std::string::npos) {
            break;
        }
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (first) {
            first = false;
            if (ParseHeader(line, &record)) {
                continue;
            }
        }
        RecordLine parsed;
        if (ParseRecordLine(line, &parsed)) {
            record.lines.push_back(parsed);
        }
    }
    return record;
}

const RecordLine* FindLine(const Record& record, HWND window, DWORD processId)
{
    for (const RecordLine& line : record.lines) {
        if (line.entry.handle == window && line.entry.processId == processId) {
            return &line;
        }
    }
    return nullptr;
}

bool WriteWholeFile(const wchar_t* path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    return wrote;
}

bool IsAnotherRunningLowpane(DWORD processId)
{
    if (processId == 0 || processId == GetCurrentProcessId()) {
        return false;
    }
    // One that finishes the windows an exit left has no window of its own.
    if (FinisherRuns(processId)) {
        return true;
    }
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, LOWPANE_MAIN_WINDOW_CLASS, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId) {
            return true;
        }
    }
    return false;
}

// <folder><user>_lowpane_pinned.txt for 0, else <folder><user>_lowpane_pinned_<pid>.txt.
// The record this Lowpane writes, and how its last write went.
struct RecordState {
    wchar_t path[kPathCapacity];  // empty: no record is kept
    int unwritable;               // the last rewrite failed; the last good record stays
    DWORD adoptedWriter;          // the gone Lowpane whose shared record this one took over
};

RecordState s_record;

bool FormatRecordPath(wchar_t* path, DWORD owner)
{
    const int written =
        owner == 0 ? _snwprintf_s(path, kPathCapacity, _TRUNCATE, L"%ls%ls_lowpane_pinned.txt",
                                  CurrentPinningSetUp().ProgramDirectory, CurrentPinningSetUp().UserName)
                   : _snwprintf_s(path, kPathCapacity, _TRUNCATE, L"%ls%ls_lowpane_pinned_%lu.txt",
                                  CurrentPinningSetUp().ProgramDirectory, CurrentPinningSetUp().UserName, owner);
    // A cut path would name another file.
    if (written < 0) {
        path[0] = L'\0';
        return false;
    }
    return true;
}

// A program whose folder cannot be read counts as one of this folder: its
// own record is the safe side.
bool RunsFromThisFolder(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) {
        return true;
    }
    wchar_t image[kPathCapacity];
    DWORD size = kPathCapacity;
    const bool read = QueryFullProcessImageNameW(process, 0, image, &size) != FALSE;
    CloseHandle(process);
    wchar_t* lastSlash = read ? wcsrchr(image, L'\\') : nullptr;
    if (!lastSlash) {
        return true;
    }
    lastSlash[1] = L'\0';
    return lstrcmpiW(image, CurrentPinningSetUp().ProgramDirectory) == 0;
}

bool AnotherLowpaneInThisFolder()
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, LOWPANE_MAIN_WINDOW_CLASS, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != 0 && owner != GetCurrentProcessId() && RunsFromThisFolder(owner)) {
            return true;
        }
    }
    return false;
}

// The writer named by the record's first line; 0 when there is none.
DWORD WriterOf(const wchar_t* path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    char start[128];
    DWORD read = 0;
    const bool readAny = ReadFile(file, start, sizeof start, &read, nullptr) && read > 0;
    CloseHandle(file);
    const std::string text = readAny ? std::string(start, read) : std::string();
    const size_t end = text.find('\n');
    Record record;
    if (end == std::string::npos || !ParseHeader(text.substr(0, end), &record)) {
        return 0;
    }
    return record.writerProcessId;
}

// Decided at every rewrite: the shared record only while no other Lowpane
// runs from this folder and the shared record is no other living one's;
// else this one's own. `other` gets the one of the two this Lowpane wrote
// before and no longer uses (empty when none).
void ChooseRecordPath(wchar_t* other)
{
    other[0] = L'\0';
    wchar_t shared[kPathCapacity];
    wchar_t own[kPathCapacity];
    if (!FormatRecordPath(shared, 0) || !FormatRecordPath(own, GetCurrentProcessId())) {
        return;
    }
    const DWORD writer = WriterOf(shared);
    const bool sharedIsOurs =
        writer == GetCurrentProcessId() || (writer != 0 && writer == s_record.adoptedWriter);
    bool useShared = !AnotherLowpaneInThisFolder();
    if (useShared && writer != 0 && !sharedIsOurs) {
        wchar_t aside[kPathCapacity];
        // Another Lowpane's windows are not this one's to drop: while it
        // runs its record stays; when it is gone, its record keeps its
        // name for the next start to take back.
        useShared = !IsAnotherRunningLowpane(writer) && FormatRecordPath(aside, writer) &&
                    MoveFileExW(shared, aside, MOVEFILE_WRITE_THROUGH);
    }
    wcsncpy_s(s_record.path, kPathCapacity, useShared ? shared : own, _TRUNCATE);
    if (useShared) {
        wcsncpy_s(other, kPathCapacity, own, _TRUNCATE);
    } else if (sharedIsOurs) {
        wcsncpy_s(other, kPathCapacity, shared, _TRUNCATE);
    }
}

// The window the line names is still the one that was pinned: a handle
// can be reused by another program's window and a process id by another
// process, so the process's start and the window's class must agree too.
// Its thread is noted for the table.
bool IsStillTheRecordedWindow(RegisteredWindow* entry)
{
    if (!IsWindow(entry->handle)) {
        return false;
    }
    RegisteredWindow now = {};
    NoteOwnerOf(entry->handle, &now);
    if (now.processId != entry->processId || now.processId == GetCurrentProcessId() || now.processStart == 0 ||
        now.processStart != entry->processStart || lstrcmpW(now.className, entry->className) != 0) {
        return false;
    }
    // Lowpane never pins the shell's own windows.
    const DWORD shell = ShellProcessId();
    if (shell != 0 && now.processId == shell) {
        return false;
    }
    entry->threadId = now.threadId;
    return true;
}

// What Lowpane left on the window a line names (its identity checked
// already): a line takes no window without them, whatever the line says.
enum class RecordedTraces { None, Pinned, CutShort };

RecordedTraces TracesOf(const RegisteredWindow& entry)
{
    const HWND parent = GetAncestor(entry.handle, GA_PARENT);
    const LayeredTrace layered = LayeredTraceOf(entry.handle);
    // Layered with no attributes against its recorded styles: an attach
    // cut short after the window was made layered (a kill), which leaves it
    // unseen on Windows, top-level or already under the host.
    const bool cutShort = layered == LayeredTrace::NoAttributes && (entry.savedExStyle & WS_EX_LAYERED) == 0;
    if (IsDesktopHostWindow(parent)) {
        // A child the host's own process made there (its desktop view, a
        // widget of the shell) was never pinned by Lowpane.
        DWORD hostProcess = 0;
        GetWindowThreadProcessId(parent, &hostProcess);
        if (hostProcess == entry.processId) {
            return RecordedTraces::None;
        }
        // Its program may have made it translucent itself while it was
        // pinned: left alone, it would stay under the desktop for good.
        if (layered == LayeredTrace::Pinned || layered == LayeredTrace::Other) {
            return RecordedTraces::Pinned;
        }
        return cutShort ? RecordedTraces::CutShort : RecordedTraces::None;
    }
    // Top-level again with Lowpane's attributes: a give-back whose program
    // stopped answering after the window left the host.
    const bool givenBackHalfWay = layered == LayeredTrace::Pinned && (entry.savedExStyle & WS_EX_LAYERED) == 0;
    // Top-level for a time while still Lowpane's (lifted, or waiting for the
    // shell) when the run ended: its line says so, and it is given back in
    // full, never looked for under the host.
    const bool awayFromTheHost = entry.place != PinnedPlace::UnderHost;
    if (parent == GetDesktopWindow() && (cutShort || givenBackHalfWay || awayFromTheHost)) {
        return RecordedTraces::CutShort;
    }
    return RecordedTraces::None;
}

// A line is text anyone can write: what it gives back must not disable the
// window, make it a child of nothing, or put it where no monitor shows it.
void KeepGiveBackSafe(RegisteredWindow* entry)
{
    entry->savedStyle &= ~(WS_DISABLED | WS_CHILD);
    WINDOWPLACEMENT& place = entry->placement;
    if (place.length != sizeof(WINDOWPLACEMENT) || MonitorFromRect(&place.rcNormalPosition, MONITOR_DEFAULTTONULL)) {
        return;
    }
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromRect(&place.rcNormalPosition, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return;
    }
    const RECT& work = monitor.rcWork;
    RECT& normal = place.rcNormalPosition;
    // Its size where it fits, else the work area's; a rectangle turned
    // inside out gets the work area's.
    LONG width = normal.right - normal.left;
    LONG height = normal.bottom - normal.top;
    if (width <= 0 || width > work.right - work.left) {
        width = work.right - work.left;
    }
    if (height <= 0 || height > work.bottom - work.top) {
        height = work.bottom - work.top;
    }
    LONG left = normal.left;
    LONG top = normal.top;
    if (left < work.left || left > work.right - width) {
        left = left < work.left ? work.left : work.right - width;
    }
    if (top < work.top || top > work.bottom - height) {
        top = top < work.top ? work.top : work.bottom - height;
    }
    normal = RECT{left, top, left + width, top + height};
}

void CollectStillPinned(const Record& record, RecordedWindows* found)
{
    // Process ids and handle values repeat after a restart of Windows.
    if (record.writtenAt < LastStartOfWindows()) {
        return;
    }
    for (const RecordLine& line : record.lines) {
        RegisteredWindow entry = line.entry;
        if (!IsStillTheRecordedWindow(&entry)) {
            continue;
        }
        const RecordedTraces traces = TracesOf(entry);
        if (traces == RecordedTraces::None) {
            // Top-level with no trace yet: a call cut short may still be
            // carried out once its program answers (the finisher's concern).
            if (GetAncestor(entry.handle, GA_PARENT) == GetDesktopWindow()) {
                KeepGiveBackSafe(&entry);
                found->untouched.push_back(entry);
            }
            continue;
        }
        KeepGiveBackSafe(&entry);
        // Under the host it is pinned there, whatever place its line names.
        if (traces == RecordedTraces::Pinned) {
            entry.place = PinnedPlace::UnderHost;
        }
        (traces == RecordedTraces::Pinned ? found->windows : found->cutShort).push_back(entry);
    }
}

// A virus scanner or an indexer reads a file just written, and a reader
// that does not share deletion holds off the replacement: such a look
// lasts a few milliseconds. The main thread tries once; the record's
// writer thread waits such a reader out before the write counts as failed.
constexpr int kReplaceTries = 6;
constexpr DWORD kReplacePause = 25;

bool HeldByAReader(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// One rewrite, fixed when it is asked for: the file it goes to, the one it
// makes stale, and its text (empty: the record is removed).
struct RecordWrite {
    wchar_t path[kPathCapacity];
    wchar_t other[kPathCapacity];
    std::string text;
};

enum class WriteOutcome { Written, HeldByReader, Failed };

WriteOutcome OutcomeOfLastError()
{
    return HeldByAReader(GetLastError()) ? WriteOutcome::HeldByReader : WriteOutcome::Failed;
}

// One try, no waiting.
WriteOutcome TryRecordWrite(const RecordWrite& write)
{
    if (write.text.empty()) {
        if (DeleteFileW(write.path) || GetLastError() == ERROR_FILE_NOT_FOUND) {
            return WriteOutcome::Written;
        }
        return OutcomeOfLastError();
    }
    wchar_t newPath[kPathCapacity + 8];
    if (_snwprintf_s(newPath, kPathCapacity + 8, _TRUNCATE, L"%ls.new", write.path) < 0) {
        return WriteOutcome::Failed;
    }
    // Written whole beside it, then put in its place in one step: a crash
    // at any moment leaves the old record or the new one.
    if (!WriteWholeFile(newPath, write.text)) {
        const WriteOutcome outcome = OutcomeOfLastError();
        DeleteFileW(newPath);
        return outcome;
    }
    if (!MoveFileExW(newPath, write.path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const WriteOutcome outcome = OutcomeOfLastError();
        DeleteFileW(newPath);
        return outcome;
    }
    return WriteOutcome::Written;
}

void DropStaleRecord(const RecordWrite& write)
{
    if (write.other[0] != L'\0') {
        DeleteFileW(write.other);
    }
}

// The writer thread takes over a rewrite that a reader holds off, so the
// main thread never waits for one. It always writes the latest rewrite
// handed over; one handed over while it tries replaces the one it tries.
// It reports to the main window when it has nothing left.
struct RecordWriter {
    CRITICAL_SECTION lock;
    HANDLE wake;   // auto-reset: a rewrite was handed over
    HANDLE idle;   // manual-reset: nothing handed over and nothing under way
    HANDLE thread;
    bool hasNext;
    RecordWrite next;
    int outcome;   // 0: nothing to report; 1 written; 2 failed
    HWND reportTo;
    UINT reportMessage;
};

RecordWriter s_writer;
bool s_writerMade;

DWORD WINAPI RecordWriterThread(void*)
{
    for (;;) {
        WaitForSingleObject(s_writer.wake, INFINITE);
        for (;;) {
            EnterCriticalSection(&s_writer.lock);
            if (!s_writer.hasNext) {
                SetEvent(s_writer.idle);
                LeaveCriticalSection(&s_writer.lock);
                break;
            }
            const RecordWrite write = s_writer.next;
            s_writer.hasNext = false;
            LeaveCriticalSection(&s_writer.lock);

            WriteOutcome outcome = TryRecordWrite(write);
            for (int attempt = 1; outcome == WriteOutcome::HeldByReader && attempt < kReplaceTries; ++attempt) {
                Sleep(kReplacePause);
                EnterCriticalSection(&s_writer.lock);
                const bool superseded = s_writer.hasNext;
                LeaveCriticalSection(&s_writer.lock);
                if (superseded) {
                    break;
                }
                outcome = TryRecordWrite(write);
            }
            if (outcome == WriteOutcome::Written) {
                DropStaleRecord(write);
            }
            EnterCriticalSection(&s_writer.lock);
            const bool report = !s_writer.hasNext;
            if (report) {
                s_writer.outcome = outcome == WriteOutcome::Written ? 1 : 2;
            }
            const HWND reportTo = s_writer.reportTo;
            const UINT reportMessage = s_writer.reportMessage;
            LeaveCriticalSection(&s_writer.lock);
            if (report && reportTo) {
                PostMessageW(reportTo, reportMessage, 0, 0);
            }
        }
    }
}

// Made on the main thread, the first time a reader holds the record.
bool MakeRecordWriter()
{
    if (s_writerMade) {
        return s_writer.thread != nullptr;
    }
    s_writerMade = true;
    InitializeCriticalSection(&s_writer.lock);
    s_writer.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    s_writer.idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (s_writer.wake && s_writer.idle) {
        s_writer.thread = CreateThread(nullptr, 0, RecordWriterThread, nullptr, 0, nullptr);
    }
    return s_writer.thread != nullptr;
}

bool RecordWriterBusy()
{
    return s_writer.thread && WaitForSingleObject(s_writer.idle, 0) == WAIT_TIMEOUT;
}

bool HandToRecordWriter(const RecordWrite& write)
{
    if (!MakeRecordWriter()) {
        return false;
    }
    EnterCriticalSection(&s_writer.lock);
    s_writer.next = write;
    s_writer.hasNext = true;
    s_writer.outcome = 0;
    ResetEvent(s_writer.idle);
    LeaveCriticalSection(&s_writer.lock);
    SetEvent(s_writer.wake);
    return true;
}

void NoteWriteFailed()
{
    s_record.unwritable = 1;
    NoticeRecordUnwritable(s_record.path);
}

// The record's text; empty when there are no entries (then it is removed).
std::string FormatRecord(const RegisteredWindow* entries, int count)
{
    if (count <= 0) {
        return std::string();
    }
    // A window that is gone keeps the title it had in the last record.
    bool anyGone = false;
    for (int index = 0; index < count && !anyGone; ++index) {
        anyGone = !IsWindow(entries[index].handle);
    }
    const Record previous = anyGone ? ReadRecordAt(s_record.path) : Record();
    std::string text = kHeaderWord;
    AppendFormat(text, " %llu", GetCurrentProcessId());
    AppendFormat(text, " %llx\n", FileTimeNow());
    for (int index = 0; index < count; ++index) {
        const RegisteredWindow& entry = entries[index];
        wchar_t title[kWindowTextCapacity] = {};
        if (IsWindow(entry.handle)) {
            GetWindowTextW(entry.handle, title, kWindowTextCapacity);
        } else if (const RecordLine* line = FindLine(previous, entry.handle, entry.processId)) {
            wcsncpy_s(title, line->title.c_str(), _TRUNCATE);
        }
        text += FormatRecordLine(entry, title);
        text += '\n';
    }
    return text;
}

}  // namespace

void FindPinnedRecordPath()
{
    s_record.path[0] = L'\0';
    if (CurrentPinningSetUp().ProgramDirectory[0] == L'\0') {
        return;
    }
    FormatRecordPath(s_record.path, 0);
}

int g_pinnedRecordRewrites = 0;

void WritePinnedRecordLines(const RegisteredWindow* entries, int count)
{
    if (s_record.path[0] == L'\0') {
        return;
    }
    ++g_pinnedRecordRewrites;
    RecordWrite write;
    ChooseRecordPath(write.other);
    wcsncpy_s(write.path, s_record.path, _TRUNCATE);
    write.text = FormatRecord(entries, count);
    // While the writer still tries an older rewrite, a try here could be
    // overtaken by it: the writer takes this one instead, and tells.
    if (RecordWriterBusy()) {
        HandToRecordWriter(write);
        return;
    }
    // What the writer last found is told before it is overtaken.
    FinishPinnedRecordWrite();
    const WriteOutcome outcome = TryRecordWrite(write);
    if (outcome == WriteOutcome::Written) {
        DropStaleRecord(write);
        s_record.unwritable = 0;
        return;
    }
    if (outcome == WriteOutcome::HeldByReader && HandToRecordWriter(write)) {
        return;
    }
    NoteWriteFailed();
}

bool PinnedRecordWriteUnderWay()
{
    return RecordWriterBusy();
}

void FinishPinnedRecordWrite()
{
    if (!s_writer.thread) {
        return;
    }
    EnterCriticalSection(&s_writer.lock);
    const int outcome = s_writer.outcome;
    s_writer.outcome = 0;
    LeaveCriticalSection(&s_writer.lock);
    if (outcome == 1) {
        s_record.unwritable = 0;
    } else if (outcome == 2) {
        NoteWriteFailed();
    }
}

bool WaitForPinnedRecordWriter(DWORD timeout)
{
    if (!s_writer.thread) {
        return true;
    }
    const bool idle = WaitForSingleObject(s_writer.idle, timeout) == WAIT_OBJECT_0;
    if (idle) {
        FinishPinnedRecordWrite();
    }
    return idle;
}

void ReportPinnedRecordWritesTo(HWND window, UINT message)
{
    if (!MakeRecordWriter()) {
        return;
    }
    EnterCriticalSection(&s_writer.lock);
    s_writer.reportTo = window;
    s_writer.reportMessage = message;
    LeaveCriticalSection(&s_writer.lock);
}

RecordedWindows FindRecordedWindows(DWORD onlyWriter)
{
    RecordedWindows found;
    if (s_record.path[0] == L'\0') {
        return found;
    }
    const Record shared = ReadRecordAt(s_record.path);
    // The finisher's own claim makes the ended writer count as running.
    if (onlyWriter != 0 ? shared.writerProcessId != onlyWriter : IsAnotherRunningLowpane(shared.writerProcessId)) {
        // That Lowpane keeps its windows and its record; this one keeps its
        // own beside it.
        if (!FormatRecordPath(s_record.path, GetCurrentProcessId())) {
            return found;
        }
    } else {
        CollectStillPinned(shared, &found);
        // Its windows are this one's now, and so is the record.
        s_record.adoptedWriter = shared.writerProcessId;
    }

    wchar_t own[kPathCapacity];
    FormatRecordPath(own, GetCurrentProcessId());
    // The records of other Lowpanes that ran side by side and are gone.
    const std::wstring pattern =
        std::wstring(CurrentPinningSetUp().ProgramDirectory) + CurrentPinningSetUp().UserName + L"_lowpane_pinned_*.txt";
    WIN32_FIND_DATAW file;
    HANDLE search = FindFirstFileW(pattern.c_str(), &file);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring path = std::wstring(CurrentPinningSetUp().ProgramDirectory) + file.cFileName;
            if ((file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || path == own) {
                continue;
            }
            const Record other = ReadRecordAt(path.c_str());
            if (other.writerProcessId == 0 ||
                (onlyWriter != 0 ? other.writerProcessId != onlyWriter
                                 : IsAnotherRunningLowpane(other.writerProcessId))) {
                continue;
            }
            CollectStillPinned(other, &found);
            found.takenRecords.push_back(path);
        } while (FindNextFileW(search, &file));
        FindClose(search);
    }

    return found;
}

void ForgetTakenRecords(const RecordedWindows& found, bool nothingPinned)
{
    if (nothingPinned || GetFileAttributesW(s_record.path) != INVALID_FILE_ATTRIBUTES) {
        for (const std::wstring& path : found.takenRecords) {
            DeleteFileW(path.c_str());
        }
    }
}

HANDLE LockRecordsOfThisFolder()
{
    // One name per folder and user; a mutex name cannot hold a path.
    const std::wstring key = std::wstring(CurrentPinningSetUp().ProgramDirectory) + L"|" + CurrentPinningSetUp().UserName;
    UINT32 hash = 2166136261u;
    for (wchar_t unit : key) {
        hash ^= static_cast<UINT32>(towupper(unit));
        hash *= 16777619u;
    }
    wchar_t name[64];
    _snwprintf_s(name, ARRAYSIZE(name), _TRUNCATE, L"Local\\LowpanePinnedRecord_%08x", hash);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    // Abandoned by a Lowpane that died holding it: ours all the same. One
    // that hangs holding it does not hold this start for good.
    if (mutex && WaitForSingleObject(mutex, kRecordLockWait) == WAIT_TIMEOUT) {
        CloseHandle(mutex);
        return nullptr;
    }
    return mutex;
}

void UnlockRecords(HANDLE lock)
{
    if (lock) {
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
}

bool RecordedTitleOf(HWND window, DWORD processId, wchar_t* title, int capacity)
{
    const Record record = ReadRecordAt(s_record.path);
    const RecordLine* line = FindLine(record, window, processId);
    if (!line || capacity <= 0) {
        return false;
    }
    wcsncpy_s(title, static_cast<size_t>(capacity), line->title.c_str(), _TRUNCATE);
    return true;
}

const wchar_t* PinnedRecordPath()
{
    return s_record.path;
}

bool PinnedRecordUnwritable()
{
    return s_record.unwritable != 0;
}

void UsePinnedRecordPath(const wchar_t* path)
{
    wcsncpy_s(s_record.path, path, _TRUNCATE);
}

void ResetPinnedRecord()
{
    // A rewrite under way would write into the next test's folder.
    if (s_writer.thread) {
        EnterCriticalSection(&s_writer.lock);
        s_writer.hasNext = false;
        LeaveCriticalSection(&s_writer.lock);
        WaitForSingleObject(s_writer.idle, 5000);
        EnterCriticalSection(&s_writer.lock);
        s_writer.outcome = 0;
        LeaveCriticalSection(&s_writer.lock);
    }
    s_record = RecordState{};
    g_pinnedRecordRewrites = 0;
}
