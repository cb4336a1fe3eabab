#include "keywords/keyword_files.h"

#include <wchar.h>
#include <windows.h>

#include "app/app_state.h"

namespace {

// Where the bytes come from: an open file read in chunks, or a block in
// memory. One byte of look-ahead is all the decoders need.
struct ByteSource {
    HANDLE file;
    const unsigned char* bytes;
    size_t size;
    size_t position;
    bool exhausted;  // the file gave its last chunk (or failed to read)
    // The first bytes, taken out to look for a mark; given back first.
    unsigned char head[3];
    size_t headSize;
    size_t headPosition;
    unsigned char chunk[64 * 1024];
};

bool FillSource(ByteSource& source)
{
    if (source.position < source.size) {
        return true;
    }
    if (source.exhausted || !source.file) {
        return false;
    }
    DWORD got = 0;
    // A read error ends the text; what was read before it stays.
    if (!ReadFile(source.file, source.chunk, sizeof source.chunk, &got, nullptr) || got == 0) {
        source.exhausted = true;
        return false;
    }
    source.bytes = source.chunk;
    source.size = got;
    source.position = 0;
    return true;
}

int PeekByte(ByteSource& source)
{
    if (source.headPosition < source.headSize) {
        return source.head[source.headPosition];
    }
    return FillSource(source) ? source.bytes[source.position] : -1;
}

int NextByte(ByteSource& source)
{
    if (source.headPosition < source.headSize) {
        return source.head[source.headPosition++];
    }
    return FillSource(source) ? source.bytes[source.position++] : -1;
}

enum class TextEncoding { Bytes, Utf16Le, Utf8 };

struct TextReader {
    ByteSource* source;
    TextEncoding encoding;
    int lookahead;     // the unit looked at after a CR, when it was no LF
    int lowSurrogate;  // second half of a supplementary UTF-8 character
    bool ended;
};

int DecodeUtf8(ByteSource& source, int* lowSurrogate)
{
    const int lead = NextByte(source);
    if (lead < 0x80) {
        return lead;  // ASCII, or -1 at the end
    }
    int needed;
    int lowest = 0x80;
    int highest = 0xBF;
    unsigned codePoint;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) {
            lowest = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            highest = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        codePoint = lead & 0x07;
        if (lead == 0xF0) {
            lowest = 0x90;
        } else if (lead == 0xF4) {
            highest = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < needed; ++i) {
        const int next = PeekByte(source);
        // The byte that breaks the sequence is not consumed: it starts the next character.
        if (next < lowest || next > highest) {
            return 0xFFFD;
        }
        NextByte(source);
        codePoint = (codePoint << 6) | static_cast<unsigned>(next & 0x3F);
        lowest = 0x80;
        highest = 0xBF;
    }
    if (codePoint >= 0x10000) {
        codePoint -= 0x10000;
        *lowSurrogate = static_cast<int>(0xDC00 + (codePoint & 0x3FF));
        return static_cast<int>(0xD800 + (codePoint >> 10));
    }
    return static_cast<int>(codePoint);
}

// The next UTF-16 code unit before text-mode translation, -1 at the end.
int NextUnit(TextReader& reader)
{
    if (reader.lookahead >= 0) {
        const int unit = reader.lookahead;
        reader.lookahead = -1;
        return unit;
    }
    if (reader.lowSurrogate >= 0) {
        const int unit = reader.lowSurrogate;
        reader.lowSurrogate = -1;
        return unit;
    }
    ByteSource& source = *reader.source;
    switch (reader.encoding) {
    case TextEncoding::Bytes:
        return NextByte(source);
    case TextEncoding::Utf16Le: {
        const int low = NextByte(source);
        const int high = NextByte(source);
        // A last odd byte is no character.
        return (low < 0 || high < 0) ? -1 : (low | (high << 8));
    }
    case TextEncoding::Utf8:
        return DecodeUtf8(source, &reader.lowSurrogate);
    }
    return -1;
}

// The next character after text-mode translation, -1 at the end.
int NextCharacter(TextReader& reader)
{
    if (reader.ended) {
        return -1;
    }
    int unit = NextUnit(reader);
    if (unit == L'\r') {
        const int next = NextUnit(reader);
        if (next == L'\n') {
            unit = L'\n';
        } else {
            reader.lookahead = next;  // may be -1: the end is found again on the next call
        }
    }
    if (unit < 0 || unit == 0x1A) {
        reader.ended = true;
        return -1;
    }
    return unit;
}

int ReadEntries(ByteSource& source, wchar_t* buffer)
{
    // Take up to three bytes aside to look for a mark; without one they are text.
    source.headSize = 0;
    source.headPosition = 0;
    while (source.headSize < 3 && FillSource(source)) {
        source.head[source.headSize++] = source.bytes[source.position++];
    }
    const unsigned char* head = source.head;
    TextReader reader = {&source, TextEncoding::Bytes, -1, -1, false};
    if (source.headSize >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        reader.encoding = TextEncoding::Utf16Le;
        source.headPosition = 2;
    } else if (source.headSize >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        // A big-endian file is not read at all.
        return 0;
    } else if (source.headSize == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        reader.encoding = TextEncoding::Utf8;
        source.headPosition = 3;
    }

    int count = 0;
    while (count < kKeywordEntries) {
        wchar_t* entry = buffer + static_cast<size_t>(count) * kKeywordEntryLength;
        int length = 0;
        while (length < kKeywordEntryLength - 1) {
            const int c = NextCharacter(reader);
            if (c < 0) {
                break;
            }
            entry[length++] = static_cast<wchar_t>(c);
            if (c == L'\n') {
                break;
            }
        }
        if (length == 0) {
            break;
        }
        entry[length] = L'\0';
        // A piece holds at most one line feed, as its last character; a NUL
        // before it ends the entry anyway.
        if (entry[length - 1] == L'\n') {
            entry[length - 1] = L'\0';
        }
        ++count;
    }
    return count;
}

}  // namespace

int KeywordFilePath(KeywordKind kind, wchar_t* path, size_t capacity)
{
    const wchar_t* format = L"%ls%ls_%d_keyword.txt";
    if (kind == KeywordKind::Wildcard) {
        format = L"%ls%ls_%d_keyword_wc.txt";
    } else if (kind == KeywordKind::Regex) {
        format = L"%ls%ls_%d_keyword_re.txt";
    }
    // A cut path would name another file.
    const int written = _snwprintf_s(path, capacity, _TRUNCATE, format, g_app.ProgramDirectory, g_app.UserName,
                                     g_app.Settings.CURRENT);
    if (written < 0) {
        if (capacity > 0) {
            path[0] = L'\0';
        }
        return 0;
    }
    return 1;
}

int ReadKeywordFile(const wchar_t* path, wchar_t* buffer)
{
    if (!path[0]) {
        return 0;
    }
    // Same sharing as the runtime's own open for reading: an editor may have it open.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    // A pipe or a device in the file's place would block the read.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return 0;
    }
    // The chunk is too large for a comfortable stack frame.
    ByteSource* source = static_cast<ByteSource*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ByteSource)));
    int count = 0;
    if (source) {
        source->file = file;
        count = ReadEntries(*source, buffer);
        HeapFree(GetProcessHeap(), 0, source);
    }
    CloseHandle(file);
    return count;
}

int DecodeKeywordBytes(const unsigned char* bytes, size_t size, wchar_t* buffer)
{
    ByteSource* source = static_cast<ByteSource*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ByteSource)));
    if (!source) {
        return 0;
    }
    source->bytes = bytes;
    source->size = size;
    source->exhausted = true;
    const int count = ReadEntries(*source, buffer);
    HeapFree(GetProcessHeap(), 0, source);
    return count;
}

int ReadKeywordFileContent(const wchar_t* path, KeywordFileContent* content)
{
    content->bytes.clear();
    content->size = 0;
    content->writeTime = 0;
    if (!path[0]) {
        return 0;
    }
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
        CloseHandle(file);
        return 0;
    }
    content->size = (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    content->writeTime = (static_cast<unsigned long long>(information.ftLastWriteTime.dwHighDateTime) << 32) |
                         information.ftLastWriteTime.dwLowDateTime;
    const size_t wanted = content->size < kKeywordFileReadLimit ? static_cast<size_t>(content->size) : kKeywordFileReadLimit;
    int result = 1;
    try {
        content->bytes.resize(wanted);
        size_t have = 0;
        // A read error ends the text; what was read before it stays.
        while (have < wanted) {
            DWORD got = 0;
            const DWORD ask = static_cast<DWORD>(wanted - have < (1u << 20) ? wanted - have : (1u << 20));
            if (!ReadFile(file, content->bytes.data() + have, ask, &got, nullptr) || got == 0) {
                break;
            }
            have += got;
        }
        content->bytes.resize(have);
    } catch (...) {
        content->bytes.clear();
        result = -1;
    }
    CloseHandle(file);
    return result;
}
