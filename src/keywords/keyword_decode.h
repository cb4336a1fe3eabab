// Decoding a keyword file's bytes into entries.
#pragma once

#include <stddef.h>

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
int DecodeKeywordBytes(const unsigned char* bytes, size_t size, wchar_t* buffer);
