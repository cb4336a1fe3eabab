// Decoding a keyword file's bytes into entries.
#pragma once

#include <stddef.h>

#include <vector>

#include "keywords/keyword_files.h"

// The entries of the bytes, into buffer (kKeywordEntries entries of
// kKeywordEntryLength characters, each NUL-terminated, line feed removed);
// returns their number, 0..1024.
//
// The first bytes choose the encoding: FF FE UTF-16LE, EF BB BF UTF-8 (each
// ill-formed sequence becomes one U+FFFD, maximal subparts as Unicode
// recommends), FE FF a file that is not read at all, anything else bytes
// taken as the characters 0..255. CR LF becomes LF, a lone CR stays, a
// character 0x1A ends the text. A line longer than 1023 characters is no
// entry at all; one of exactly 1023 is followed by an empty entry; blank
// lines are entries too.
//
// With lines, also where each entry came from and which lines gave none.
struct KeywordFileLines {
    int entryLine[kKeywordEntries];  // the line (from 1) of each entry
    std::vector<int> overLong;       // lines longer than 1023 characters
    int firstAfterLimit = 0;         // the first line with text after the last entry, 0 when none
    int afterLimit = 0;              // lines with text after the last entry
};
int DecodeKeywordBytes(const unsigned char* bytes, size_t size, wchar_t* buffer, KeywordFileLines* lines = nullptr);
