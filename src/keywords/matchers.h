// Whether a window label is hit by the keywords of the current set.
#pragma once

#include "keywords/keyword_files.h"
#include "keywords/keyword_regex.h"

// Each reads its kind's file of the current set into buffer (a
// KeywordBuffer the caller owns) and returns 1 at the first keyword that
// hits, in file order, else 0.
int MatchPlainKeywords(const wchar_t* label, wchar_t* buffer);     // occurs in the label
int MatchWildcardKeywords(const wchar_t* label, wchar_t* buffer);  // covers the whole label
int MatchRegexKeywords(const wchar_t* label, wchar_t* buffer);     // matches some part of it

// The same tests over entries already read.
int MatchPlainEntries(const wchar_t* label, const wchar_t* entries, int count);
int MatchWildcardEntries(const wchar_t* label, const wchar_t* entries, int count);

// One keyword pass over many labels: each kind's file is read the first
// time a label needs that kind, and regular expressions are compiled
// then; nothing outlives the pass, so a saved edit or another set is used
// by the next one.
struct KeywordKindCache {
    int loaded;
    int count;
    wchar_t* entries;  // a KeywordBuffer on the process heap, while loaded
};

struct KeywordPass {
    KeywordKindCache plain;
    KeywordKindCache wildcard;
    int regexLoaded;
    int regexCount;
    KeywordRegex* regexes[kKeywordEntries];  // the entries that compiled, in file order
};

void BeginKeywordPass(KeywordPass* pass);
// 1 when plain, wildcard or regular-expression keywords hit the label (in
// that order, stopping at the first hit), 0 when none does, -1 when a
// keyword buffer that the label needed could not be had (the label was not
// decided; a later call tries again).
int MatchKeywordPass(KeywordPass* pass, const wchar_t* label);
void EndKeywordPass(KeywordPass* pass);
