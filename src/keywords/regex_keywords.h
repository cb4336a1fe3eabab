// A file of regular-expression keywords: its lines compiled, and searched
// within bounds that hold for the whole file, shared fairly so that a costly
// line can make only itself give up. No platform calls here, so the same
// code runs in the program and natively.
#pragma once

#include <stddef.h>

#include <vector>

#include "keywords/keyword_files.h"
#include "regex/regex.h"

// Why an entry with text has no expression to search.
enum class RegexSkipped : unsigned char { No, Invalid, TooCostly };

struct RegexKeywordFile {
    std::vector<CompiledRegex*> regexes;  // one per entry, null where skipped
    std::vector<RegexSkipped> skipped;    // one per entry
    size_t programBytes = 0;
    long long compileWork = 0;  // units the compile used
    int searchable = 0;         // entries that compiled to an expression a search can use
};

// Compiles count entries of a KeywordBuffer. Each line is sure of an equal
// share of the file's compile work and program memory; what a line leaves
// unused goes to the lines after it. A line that needs more than it can have
// is skipped like one that gives up at once.
void CompileRegexKeywordFile(const wchar_t* entries, int count, RegexKeywordFile* file);
void FreeRegexKeywordFile(RegexKeywordFile* file);

// The search work one pass may spend on a file: each keyword has its own
// share; one that needs more takes it from a pool that keywords over their
// share draw on in turn, for one search at most what it spent on searches
// that finished, so a keyword that gives up at once takes nothing from the
// others. A keyword that gave up after using its share sits out the rest of
// the pass.
struct RegexPassShares {
    long long share;  // each keyword's own
    long long pool;   // left for keywords over their share
    long long left;   // all the pass has left
    long long used[kKeywordEntries];
    long long finished[kKeywordEntries];  // of used, by searches that did not give up
    unsigned char dropped[kKeywordEntries];
    unsigned char gaveUp[kKeywordEntries];  // a search of it gave up in this pass: a label it did not answer
};

// keywords: the file's searchable entries (the others spend nothing).
void BeginRegexPassShares(RegexPassShares* shares, int keywords);
// SearchRegex's answer for keyword index of file (a skipped or dropped
// keyword gives -1), charged to the keyword's share and then the pool.
int SearchRegexKeyword(RegexPassShares* shares, const RegexKeywordFile& file, int index, const wchar_t* label,
                       size_t length);

// In the engine's units: the keywords' shares of one pass together, the
// whole search work of one pass (shares and pool), and the whole compile
// work of one file.
long long RegexPassShareTotal();
long long RegexPassWork();
long long RegexFileCompileWork();
