#include "pinning/pinned_record.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "pinning/desktop_attach.h"
#include "pinning/pinning_texts.h"

// The file is ASCII text, one window a line:
//   W <handle> <pid> <exStyle> <style> <flags> <showCmd> <minX> <minY> <maxX> <maxY>
//     <left> <top> <right> <bottom> <title> <check>
// handle, styles and check in hex, the rest decimal; the title as UTF-16
// units in hex ("-" when empty); check is FNV-1a over the line before it, so
// a line cut short or changed by hand is never taken for a window.
// The first line names the process that wrote it.

namespace {

constexpr char kHeaderWord[] = "LOWPANE_PINNED_WINDOWS";
constexpr int kRecordFields = 17;
constexpr DWORD kMaxRecordBytes = 8 * 1024 * 1024;

struct RecordLine {
    RegisteredWindow entry;
    std::wstring title;
};

struct Record {
    DWORD writerProcessId = 0;
    std::vector<RecordLine> lines;
};

UINT32 CheckOf(const char* text, size_t length)
{
    UINT32 hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= 16777619u;
    }
    return hash;
}

void AppendFormat(std::string& out, const char* format, unsigned long long value)
{
    char number[32];
    snprintf(number, sizeof number, format, value);
    out += number;
}

void AppendSigned(std::string& out, long value)
{
    char number[32];
    snprintf(number, sizeof number, " %ld", value);
    out += number;
}

std::string FormatLine(const RegisteredWindow& entry, const std::wstring& title)
{
    std::string line = "W";
    AppendFormat(line, " %llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(entry.handle)));
    AppendFormat(line, " %llu", entry.processId);
    AppendFormat(line, " %llx", static_cast<DWORD>(entry.savedExStyle));
    AppendFormat(line, " %llx", static_cast<DWORD>(entry.savedStyle));
    const WINDOWPLACEMENT& place = entry.placement;
    AppendFormat(line, " %llu", place.flags);
    AppendFormat(line, " %llu", place.showCmd);
    AppendSigned(line, place.ptMinPosition.x);
    AppendSigned(line, place.ptMinPosition.y);
    AppendSigned(line, place.ptMaxPosition.x);
    AppendSigned(line, place.ptMaxPosition.y);
    AppendSigned(line, place.rcNormalPosition.left);
    AppendSigned(line, place.rcNormalPosition.top);
    AppendSigned(line, place.rcNormalPosition.right);
    AppendSigned(line, place.rcNormalPosition.bottom);
    line += ' ';
    if (title.empty()) {
        line += '-';
    }
    for (wchar_t unit : title) {
        AppendFormat(line, "%04llx", static_cast<unsigned>(unit));
    }
    AppendFormat(line, " %08llx", CheckOf(line.data(), line.size()));
    return line;
}

bool ParseUnsigned(const std::string& text, int base, unsigned long long limit, unsigned long long* value)
{
    if (text.empty() || text.size() > 20) {
        return false;
    }
    unsigned long long result = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        if (result > (limit - static_cast<unsigned long long>(digit)) / static_cast<unsigned long long>(base)) {
            return false;
        }
        result = result * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(digit);
    }
    *value = result;
    return true;
}

bool ParseSigned(const std::string& text, LONG* value)
{
    const bool negative = !text.empty() && text[0] == '-';
    unsigned long long magnitude = 0;
    if (!ParseUnsigned(negative ? text.substr(1) : text, 10, 2147483648ull, &magnitude)) {
        return false;
    }
    if (!negative && magnitude > 2147483647ull) {
        return false;
    }
    *value = negative ? static_cast<LONG>(-static_cast<long long>(magnitude)) : static_cast<LONG>(magnitude);
    return true;
}

bool ParseTitle(const std::string& text, std::wstring* title)
{
    title->clear();
    if (text == "-") {
        return true;
    }
    if (text.empty() || text.size() % 4 != 0 || text.size() / 4 >= kWindowTextCapacity) {
        return false;
    }
    for (size_t i = 0; i < text.size(); i += 4) {
        unsigned long long unit = 0;
        if (!ParseUnsigned(text.substr(i, 4), 16, 0xFFFF, &unit)) {
            return false;
        }
        title->push_back(static_cast<wchar_t>(unit));
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= line.size() && fields.size() <= static_cast<size_t>(kRecordFields)) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) {
            end = line.size();
        }
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

bool ParseLine(const std::string& line, RecordLine* parsed)
{
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() != static_cast<size_t>(kRecordFields) || fields[0] != "W") {
        return false;
    }
    unsigned long long check = 0;
    if (!ParseUnsigned(fields[16], 16, 0xFFFFFFFFull, &check) || fields[16].size() != 8 ||
        CheckOf(line.data(), line.size() - fields[16].size() - 1) != check) {
        return false;
    }
    unsigned long long handle = 0, processId = 0, exStyle = 0, style = 0, flags = 0, showCmd = 0;
    RegisteredWindow entry = {};
    WINDOWPLACEMENT& place = entry.placement;
    LONG* numbers[] = {&place.ptMinPosition.x, &place.ptMinPosition.y, &place.ptMaxPosition.x,
                       &place.ptMaxPosition.y, &place.rcNormalPosition.left, &place.rcNormalPosition.top,
                       &place.rcNormalPosition.right, &place.rcNormalPosition.bottom};
    if (!ParseUnsigned(fields[1], 16, UINTPTR_MAX, &handle) || handle == 0 ||
        !ParseUnsigned(fields[2], 10, 0xFFFFFFFFull, &processId) ||
        !ParseUnsigned(fields[3], 16, 0xFFFFFFFFull, &exStyle) ||
        !ParseUnsigned(fields[4], 16, 0xFFFFFFFFull, &style) ||
        !ParseUnsigned(fields[5], 10, 0xFFFFFFFFull, &flags) ||
        !ParseUnsigned(fields[6], 10, 0xFFFFFFFFull, &showCmd)) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (!ParseSigned(fields[7 + i], numbers[i])) {
            return false;
        }
    }
    if (!ParseTitle(fields[15], &parsed->title)) {
        return false;
    }
    entry.handle = reinterpret_cast<HWND>(static_cast<UINT_PTR>(handle));
    entry.processId = static_cast<DWORD>(processId);
    entry.savedExStyle = static_cast<LONG>(static_cast<DWORD>(exStyle));
    entry.savedStyle = static_cast<LONG>(static_cast<DWORD>(style));
    place.length = sizeof(WINDOWPLACEMENT);
    place.flags = static_cast<UINT>(flags);
    place.showCmd = static_cast<UINT>(showCmd);
    parsed->entry = entry;
    return true;
}

// "LOWPANE_PINNED_WINDOWS <pid>"; 0 when the line is anything else.
DWORD ParseHeader(const std::string& line)
{
    const std::string prefix = std::string(kHeaderWord) + " ";
    unsigned long long processId = 0;
    if (line.compare(0, prefix.size(), prefix) != 0 ||
        !ParseUnsigned(line.substr(prefix.size()), 10, 0xFFFFFFFFull, &processId)) {
        return 0;
    }
    return static_cast<DWORD>(processId);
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
            record.writerProcessId = ParseHeader(line);
            if (record.writerProcessId != 0) {
                continue;
            }
        }
        RecordLine parsed;
        if (ParseLine(line, &parsed)) {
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

bool IsStillPinned(const RegisteredWindow& entry)
{
    if (!IsWindow(entry.handle)) {
        return false;
    }
    DWORD owner = 0;
    GetWindowThreadProcessId(entry.handle, &owner);
    // A handle can be reused by another program's window.
    if (owner != entry.processId || owner == GetCurrentProcessId()) {
        return false;
    }
    return IsDesktopHostWindow(GetAncestor(entry.handle, GA_PARENT));
}

bool IsHalfGivenBack(const RegisteredWindow& entry)
{
    if (!IsWindow(entry.handle) || GetAncestor(entry.handle, GA_PARENT) != GetDesktopWindow()) {
        return false;
    }
    DWORD owner = 0;
    GetWindowThreadProcessId(entry.handle, &owner);
    if (owner != entry.processId || owner == GetCurrentProcessId()) {
        return false;
    }
    return (GetWindowLongW(entry.handle, GWL_EXSTYLE) & WS_EX_LAYERED) != 0 &&
           (entry.savedExStyle & WS_EX_LAYERED) == 0;
}

void CollectStillPinned(const Record& record, RecordedWindows* found)
{
    for (const RecordLine& line : record.lines) {
        if (IsStillPinned(line.entry)) {
            found->windows.push_back(line.entry);
        } else if (IsHalfGivenBack(line.entry)) {
            found->halfGivenBack.push_back(line.entry);
        }
    }
}

}  // namespace

void FindPinnedRecordPath()
{
    g_pinning->PinnedRecordPath[0] = L'\0';
    if (g_system->ProgramDirectory[0] == L'\0') {
        return;
    }
    if (_snwprintf_s(g_pinning->PinnedRecordPath, kPathCapacity, _TRUNCATE, L"%ls%ls_lowpane_pinned.txt",
                     g_system->ProgramDirectory, g_system->UserName) < 0) {
        // A cut path would name another file.
        g_pinning->PinnedRecordPath[0] = L'\0';
    }
}

void WritePinnedRecordLines(const RegisteredWindow* entries, int count)
{
    if (g_pinning->PinnedRecordPath[0] == L'\0') {
        return;
    }
    if (count <= 0) {
        DeleteFileW(g_pinning->PinnedRecordPath);
        return;
    }
    // A window that is gone keeps the title it had in the last record.
    bool anyGone = false;
    for (int index = 0; index < count && !anyGone; ++index) {
        anyGone = !IsWindow(entries[index].handle);
    }
    const Record previous = anyGone ? ReadRecordAt(g_pinning->PinnedRecordPath) : Record();
    std::string text = kHeaderWord;
    AppendFormat(text, " %llu\n", GetCurrentProcessId());
    for (int index = 0; index < count; ++index) {
        const RegisteredWindow& entry = entries[index];
        wchar_t title[kWindowTextCapacity] = {};
        if (IsWindow(entry.handle)) {
            GetWindowTextW(entry.handle, title, kWindowTextCapacity);
        } else if (const RecordLine* line = FindLine(previous, entry.handle, entry.processId)) {
            wcsncpy_s(title, line->title.c_str(), _TRUNCATE);
        }
        text += FormatLine(entry, title);
        text += '\n';
    }
    wchar_t newPath[kPathCapacity + 8];
    if (_snwprintf_s(newPath, kPathCapacity + 8, _TRUNCATE, L"%ls.new", g_pinning->PinnedRecordPath) < 0) {
        return;
    }
    // Written whole beside it, then put in its place in one step: a crash
    // at any moment leaves the old record or the new one.
    if (!WriteWholeFile(newPath, text) ||
        !MoveFileExW(newPath, g_pinning->PinnedRecordPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(newPath);
    }
}

RecordedWindows FindRecordedWindows()
{
    RecordedWindows found;
    if (g_pinning->PinnedRecordPath[0] == L'\0') {
        return found;
    }
    const Record shared = ReadRecordAt(g_pinning->PinnedRecordPath);
    if (IsAnotherRunningLowpane(shared.writerProcessId)) {
        // That Lowpane keeps its windows and its record; this one keeps its
        // own beside it.
        if (_snwprintf_s(g_pinning->PinnedRecordPath, kPathCapacity, _TRUNCATE, L"%ls%ls_lowpane_pinned_%lu.txt",
                         g_system->ProgramDirectory, g_system->UserName, GetCurrentProcessId()) < 0) {
            g_pinning->PinnedRecordPath[0] = L'\0';
            return found;
        }
    } else {
        CollectStillPinned(shared, &found);
    }

    // The records of other Lowpanes that ran side by side and are gone.
    const std::wstring pattern =
        std::wstring(g_system->ProgramDirectory) + g_system->UserName + L"_lowpane_pinned_*.txt";
    WIN32_FIND_DATAW file;
    HANDLE search = FindFirstFileW(pattern.c_str(), &file);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring path = std::wstring(g_system->ProgramDirectory) + file.cFileName;
            if ((file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || path == g_pinning->PinnedRecordPath) {
                continue;
            }
            const Record other = ReadRecordAt(path.c_str());
            if (other.writerProcessId == 0 || IsAnotherRunningLowpane(other.writerProcessId)) {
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
    if (nothingPinned || GetFileAttributesW(g_pinning->PinnedRecordPath) != INVALID_FILE_ATTRIBUTES) {
        for (const std::wstring& path : found.takenRecords) {
            DeleteFileW(path.c_str());
        }
    }
}

bool RecordedTitleOf(HWND window, DWORD processId, wchar_t* title, int capacity)
{
    const Record record = ReadRecordAt(g_pinning->PinnedRecordPath);
    const RecordLine* line = FindLine(record, window, processId);
    if (!line || capacity <= 0) {
        return false;
    }
    wcsncpy_s(title, static_cast<size_t>(capacity), line->title.c_str(), _TRUNCATE);
    return true;
}
