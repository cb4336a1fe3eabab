// Decoding a keyword file's bytes into entries (see ReadKeywordFile).
#pragma once

#include <stddef.h>

// Gives the next chunk of bytes; false at the end (or on a read error).
typedef bool (*KeywordByteRefill)(void* context, const unsigned char** bytes, size_t* size);

// The entries of the bytes that refill gives, into a KeywordBuffer.
int DecodeKeywordStream(KeywordByteRefill refill, void* context, wchar_t* buffer);
