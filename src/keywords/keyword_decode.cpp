// The text of a keyword file: its mark, its encoding, its lines. No
// platform calls here, so the same code runs in the program and natively.
#include "keywords/keyword_decode.h"

#include "keywords/keyword_files.h"

namespace {

// The bytes of a block in memory, read one at a time. One byte of
// look-ahead is all the decoders need.
struct ByteSource {
    const unsigned char* bytes;
    size_t size;
    size_t position;
};

int PeekByte(const ByteSource& source)
{
    return source.position < source.size ? source.bytes[source.position] : -1;
}

int NextByte(ByteSource& source)
{
    return source.position < source.size ? source.bytes[source.position++] : -1;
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

void SkipRestOfLine(TextReader& reader)
{
    while (true) {
        const int c = NextCharacter(reader);
        if (c < 0 || c == L'\n') {
            return;
        }
    }
}

int ReadEntries(ByteSource& source, wchar_t* buffer, KeywordFileLines* lines)
{
    // Without a mark the first bytes are text.
    const unsigned char* head = source.bytes;
    TextReader reader = {&source, TextEncoding::Bytes, -1, -1, false};
    if (source.size >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        reader.encoding = TextEncoding::Utf16Le;
        source.position = 2;
    } else if (source.size >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        // A big-endian file is not read at all.
        return 0;
    } else if (source.size >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        reader.encoding = TextEncoding::Utf8;
        source.position = 3;
    }

    int count = 0;
    int line = 1;
    while (count < kKeywordEntries) {
        wchar_t* entry = buffer + static_cast<size_t>(count) * kKeywordEntryLength;
        int length = 0;
        bool lineEnded = false;
        while (length < kKeywordEntryLength - 1) {
            const int c = NextCharacter(reader);
            if (c < 0) {
                break;
            }
            if (c == L'\n') {
                lineEnded = true;
                break;
            }
            entry[length++] = static_cast<wchar_t>(c);
        }
        if (length == 0 && !lineEnded) {
            break;
        }
        entry[length] = L'\0';
        if (lines) {
            lines->entryLine[count] = line;
        }
        if (!lineEnded && length == kKeywordEntryLength - 1) {
            const int after = NextCharacter(reader);
            if (after >= 0 && after != L'\n') {
                // A line longer than an entry is no keyword at all: a piece of
                // it would match more (or other) than the line says.
                SkipRestOfLine(reader);
                if (lines) {
                    lines->overLong.push_back(line);
                }
                ++line;
                continue;
            }
            if (after == L'\n' && count + 1 < kKeywordEntries) {
                // A line of exactly 1023 characters is followed by an empty
                // entry, as its line feed was always read as a piece of its own.
                ++count;
                buffer[static_cast<size_t>(count) * kKeywordEntryLength] = L'\0';
                if (lines) {
                    lines->entryLine[count] = line;
                }
            }
            lineEnded = after == L'\n';
        }
        if (lineEnded) {
            ++line;
        }
        ++count;
    }
    if (lines && count == kKeywordEntries) {
        // What is left is not read as keywords; its lines with text are counted.
        bool text = false;
        for (int c = NextCharacter(reader);; c = NextCharacter(reader)) {
            if (c < 0 || c == L'\n') {
                if (text) {
                    lines->firstAfterLimit = lines->firstAfterLimit ? lines->firstAfterLimit : line;
                    ++lines->afterLimit;
                }
                if (c < 0) {
                    break;
                }
                text = false;
                ++line;
            } else {
                text = true;
            }
        }
    }
    return count;
}

}  // namespace

int DecodeKeywordBytes(const unsigned char* bytes, size_t size, wchar_t* buffer, KeywordFileLines* lines)
{
    ByteSource source = {bytes, size, 0};
    if (lines) {
        lines->overLong.clear();
        lines->firstAfterLimit = 0;
        lines->afterLimit = 0;
    }
    return ReadEntries(source, buffer, lines);
}
