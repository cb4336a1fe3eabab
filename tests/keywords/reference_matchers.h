// The plain way to answer a keyword question, kept as the reference the
// program's pass is checked against: every call reads the current set's
// file afresh, decodes it and tries its entries in file order.
#pragma once

#include "keywords/keyword_files.h"

// Reads the file into buffer (kKeywordEntries entries of kKeywordEntryLength
// characters, each NUL-terminated, line feed removed) and returns the number
// of entries, 0..1024; 0 also when the file cannot be opened. The bytes are
// read as the pass reads them and decoded by DecodeKeywordBytes.
int ReadKeywordFile(const wchar_t* path, wchar_t* buffer);

// Each reads its kind's file of the current set into buffer (a
// KeywordBuffer the caller owns) and returns 1 at the first keyword that
// hits, in file order, else 0.
int MatchPlainKeywords(const wchar_t* label, wchar_t* buffer);     // occurs in the label
int MatchWildcardKeywords(const wchar_t* label, wchar_t* buffer);  // covers the whole label
int MatchRegexKeywords(const wchar_t* label, wchar_t* buffer);     // matches some part of it

// The same tests over entries already read.
int MatchPlainEntries(const wchar_t* label, const wchar_t* entries, int count);
int MatchWildcardEntries(const wchar_t* label, const wchar_t* entries, int count);
