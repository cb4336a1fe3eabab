// Whether a window label is hit by the keywords of the current set.
#pragma once

#include <stddef.h>

#include "keywords/keyword_files.h"

// One keyword pass over one or many labels. The current set's three files
// stay decoded and compiled between passes; the first label of a pass that
// needs a kind reads that file again and uses what is kept only when the
// path, size, time and every byte are the same, so a pass answers exactly
// what reading the files afresh would.
//
// Regular expressions share a budget of work per pass: a keyword that gives
// up on a label skips that label, and is left out for the rest of the pass
// once it has used its share; when the whole budget is spent, the rest of
// the pass skips the regular-expression file (not the other two).
struct KeywordKindData;

struct KeywordPass {
    KeywordKindData* kinds[3];  // held while the pass needs them, by KeywordKind
    long long regexBudget;
    long long regexShare;
    long long regexUsed[kKeywordEntries];
    unsigned char regexDropped[kKeywordEntries];
};

void BeginKeywordPass(KeywordPass* pass);
// 1 when plain, wildcard or regular-expression keywords hit the label (in
// that order, stopping at the first hit), 0 when none does, -1 when a
// keyword buffer that the label needed could not be had (the label was not
// decided; a later call tries again).
int MatchKeywordPass(KeywordPass* pass, const wchar_t* label);
void EndKeywordPass(KeywordPass* pass);

// How many times passes have read the file of that kind (tests).
int KeywordFileReads(KeywordKind kind);
// The whole budget of one pass, in the regular-expression engine's units.
long long KeywordPassRegexBudget();
// What the kept keyword set holds (bytes), and giving it up (tests, exit).
size_t KeywordCacheBytes();
void DropKeywordCache();
