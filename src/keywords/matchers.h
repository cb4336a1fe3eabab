// Whether a window label is hit by the keywords of the current set.
#pragma once

#include <stddef.h>
#include <windows.h>

#include "keywords/keyword_files.h"
#include "keywords/regex_keywords.h"

// One keyword pass over one or many labels. The current set's three files
// stay decoded and compiled between passes; the first label of a pass that
// needs a kind reads that file again and uses what is kept only when the
// path, size, time and every byte are the same, so a pass answers exactly
// what reading the files afresh would.
//
// Regular expressions share the pass's bound fairly (regex_keywords.h): a
// keyword that gives up on a label skips that label, and one that has used
// its share and gives up again sits the pass out; no keyword's costs come out
// of another's share.
struct KeywordKindData;

struct KeywordPass {
    KeywordKindData* kinds[kKeywordKinds];  // held while the pass needs them, by KeywordKind
    RegexPassShares regex;
};

void BeginKeywordPass(KeywordPass* pass);
// 1 when plain, wildcard, regular-expression or program keywords hit (in
// that order, stopping at the first hit): the first three the label, the
// last the program of `window` (none for a null window or a program that
// cannot be read). 0 when none does, -1 when a keyword buffer that the
// label needed could not be had (not decided; a later call tries again).
int MatchKeywordPass(KeywordPass* pass, const wchar_t* label, HWND window = nullptr);

// Whether a program keyword (wildcards, the whole name compared without
// regard to case; a pattern with a backslash against the whole path) names
// the program at `path`.
bool ProgramKeywordMatches(const wchar_t* pattern, const wchar_t* path);
void EndKeywordPass(KeywordPass* pass);

// How many times passes have read the file of that kind (tests).
int KeywordFileReads(KeywordKind kind);
// The keywords' shares of one pass together, in the regular-expression
// engine's units (the pool beside them is for keywords over their share).
long long KeywordPassRegexBudget();
// What the kept keyword set holds (bytes), and giving it up (tests, exit).
size_t KeywordCacheBytes();
void DropKeywordCache();
