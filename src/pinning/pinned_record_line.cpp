/*
 * Turns one pinned window into a line of text and back. FormatRecordLine appends the fields in a
 * fixed order and ends with a check over everything before it. ParseRecordLine splits the line,
 * tests the field count, the leading W and the check, and only then reads the values. Fields are
 * found by position alone, so both functions must keep the same order and number bases.
 */
#include "pinning/pinned_record_line.h"

#include <stdio.h>
#include <wchar.h>

#include <vector>

namespace {

// The W, six numbers, eight coordinates, title, process start, class and check: 1 + 6 + 8 + 4.
constexpr int kRecordFields = 19;
// A line written before places were kept reads as under the host.
constexpr unsigned long long kPlacementFlagsMask = (1ull << kPlaceFlagShift) - 1;

UINT32 CheckOf(const char* text, size_t length)
{
    UINT32 hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        // Taken as unsigned, so a byte above 127 gives the same check whether or not char is
        // signed.
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= 16777619u;
    }
    return hash;
}

// The format must hold exactly one conversion for an unsigned long long; at most 20 digits and a
// space fit the buffer.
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

void AppendText(std::string& out, const wchar_t* text)
{
    out += ' ';
    // An empty field would be refused by ParseText, so an empty text needs a mark of its own.
    if (text[0] == L'\0') {
        out += '-';
    }
    for (const wchar_t* unit = text; *unit != L'\0'; ++unit) {
        AppendFormat(out, "%04llx", static_cast<unsigned>(*unit));
    }
}

bool ParseSigned(const std::string& text, LONG* value)
{
    const bool negative = !text.empty() && text[0] == '-';
    unsigned long long magnitude = 0;
    // The limit is one above the largest LONG, so that -2147483648 can be read; a lone "-" leaves
    // an empty text, which is refused.
    if (!ParseRecordNumber(negative ? text.substr(1) : text, 10, 2147483648ull, &magnitude)) {
        return false;
    }
    if (!negative && magnitude > 2147483647ull) {
        return false;
    }
    *value = negative ? static_cast<LONG>(-static_cast<long long>(magnitude)) : static_cast<LONG>(magnitude);
    return true;
}

// A title or a class: "-", or four hex digits a UTF-16 unit.
bool ParseText(const std::string& text, std::wstring* result)
{
    result->clear();
    if (text == "-") {
        return true;
    }
    // At most 127 units (508 digits) pass, which leaves room for the terminating null in the
    // entry's class name.
    if (text.empty() || text.size() % 4 != 0 || text.size() / 4 >= kWindowTextCapacity) {
        return false;
    }
    for (size_t i = 0; i < text.size(); i += 4) {
        unsigned long long unit = 0;
        if (!ParseRecordNumber(text.substr(i, 4), 16, 0xFFFF, &unit)) {
            return false;
        }
        result->push_back(static_cast<wchar_t>(unit));
    }
    return true;
}

// Stops one past the fields a line has, so a long line of garbage is not
// split whole.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    // With <=, a trailing space still yields an empty last field. A line with too many fields
    // stops at 20, which the caller's test for exactly 19 refuses.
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

}  // namespace

bool ParseRecordNumber(const std::string& text, int base, unsigned long long limit, unsigned long long* value)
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
        // Tested by division before multiplying, so the result cannot wrap. With limit 2147483648
        // and 214748364 read so far, a last digit 8 passes and 9 is refused. The limit must not be
        // below the largest digit, or the subtraction wraps.
        if (result > (limit - static_cast<unsigned long long>(digit)) / static_cast<unsigned long long>(base)) {
            return false;
        }
        result = result * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(digit);
    }
    *value = result;
    return true;
}

std::string FormatRecordLine(const RegisteredWindow& entry, const std::wstring& title)
{
    std::string line = "W";
    AppendFormat(line, " %llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(entry.handle)));
    AppendFormat(line, " %llu", entry.processId);
    // Through DWORD first: a style with its top bit set would otherwise be sign-extended to 16
    // digits, beyond the 32-bit limit it is read with.
    AppendFormat(line, " %llx", static_cast<DWORD>(entry.savedExStyle));
    AppendFormat(line, " %llx", static_cast<DWORD>(entry.savedStyle));
    const WINDOWPLACEMENT& place = entry.placement;
    // Flags 2 with place 2 (Lifted) are written as 2 + 2 * 65536 = 131074.
    AppendFormat(line, " %llu",
                 (place.flags & kPlacementFlagsMask) |
                     (static_cast<unsigned long long>(entry.place) << kPlaceFlagShift));
    AppendFormat(line, " %llu", place.showCmd);
    AppendSigned(line, place.ptMinPosition.x);
    AppendSigned(line, place.ptMinPosition.y);
    AppendSigned(line, place.ptMaxPosition.x);
    AppendSigned(line, place.ptMaxPosition.y);
    AppendSigned(line, place.rcNormalPosition.left);
    AppendSigned(line, place.rcNormalPosition.top);
    AppendSigned(line, place.rcNormalPosition.right);
    AppendSigned(line, place.rcNormalPosition.bottom);
    AppendText(line, title.c_str());
    AppendFormat(line, " %llx", entry.processStart);
    AppendText(line, entry.className);
    // The check is computed before its own space is appended, and padded to the eight digits the
    // parser insists on.
    AppendFormat(line, " %08llx", CheckOf(line.data(), line.size()));
    return line;
}

bool ParseRecordLine(const std::string& line, RecordLine* parsed)
{
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() != static_cast<size_t>(kRecordFields) || fields[0] != "W") {
        return false;
    }
    unsigned long long check = 0;
    const std::string& checkField = fields[kRecordFields - 1];
    // Exactly 19 fields means the last one reaches the end of the line, so taking off its length
    // and one space leaves just the text the check was made over.
    if (!ParseRecordNumber(checkField, 16, 0xFFFFFFFFull, &check) || checkField.size() != 8 ||
        CheckOf(line.data(), line.size() - checkField.size() - 1) != check) {
        return false;
    }
    unsigned long long handle = 0, processId = 0, exStyle = 0, style = 0, flags = 0, showCmd = 0;
    RegisteredWindow entry = {};
    WINDOWPLACEMENT& place = entry.placement;
    // Fields 7 to 14, in the order FormatRecordLine writes them.
    LONG* numbers[] = {&place.ptMinPosition.x, &place.ptMinPosition.y, &place.ptMaxPosition.x,
                       &place.ptMaxPosition.y, &place.rcNormalPosition.left, &place.rcNormalPosition.top,
                       &place.rcNormalPosition.right, &place.rcNormalPosition.bottom};
    if (!ParseRecordNumber(fields[1], 16, UINTPTR_MAX, &handle) || handle == 0 ||
        !ParseRecordNumber(fields[2], 10, 0xFFFFFFFFull, &processId) ||
        !ParseRecordNumber(fields[3], 16, 0xFFFFFFFFull, &exStyle) ||
        !ParseRecordNumber(fields[4], 16, 0xFFFFFFFFull, &style) ||
        !ParseRecordNumber(fields[5], 10, 0xFFFFFFFFull, &flags) ||
        !ParseRecordNumber(fields[6], 10, 0xFFFFFFFFull, &showCmd)) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (!ParseSigned(fields[7 + i], numbers[i])) {
            return false;
        }
    }
    unsigned long long processStart = 0;
    std::wstring title;
    std::wstring className;
    // A process start of 0 is accepted, as it stands for unknown; an empty title is too, but not
    // an empty class.
    if (!ParseText(fields[15], &title) || !ParseRecordNumber(fields[16], 16, ~0ull, &processStart) ||
        !ParseText(fields[17], &className) || className.empty()) {
        return false;
    }
    entry.processStart = processStart;
    wcsncpy_s(entry.className, className.c_str(), _TRUNCATE);
    entry.handle = reinterpret_cast<HWND>(static_cast<UINT_PTR>(handle));
    entry.processId = static_cast<DWORD>(processId);
    entry.savedExStyle = static_cast<LONG>(static_cast<DWORD>(exStyle));
    entry.savedStyle = static_cast<LONG>(static_cast<DWORD>(style));
    // Not part of the line, but Windows requires it in a placement it is given.
    place.length = sizeof(WINDOWPLACEMENT);
    // A place this version does not know stays one away from the host: the
    // take-back treats every such place alike.
    const unsigned long long where = flags >> kPlaceFlagShift;
    // Capped before the cast to one byte: a value of 256 would otherwise become 0 and read as
    // under the host.
    entry.place = static_cast<PinnedPlace>(where > 0xFF ? 0xFF : where);
    place.flags = static_cast<UINT>(flags & kPlacementFlagsMask);
    place.showCmd = static_cast<UINT>(showCmd);
    // Copied out only after every field has passed, so a refused line leaves the caller's record
    // alone.
    parsed->entry = entry;
    parsed->title = title;
    return true;
}
