// Regular expressions (ECMAScript grammar, case-sensitive), compiled
// once and searched with bounded time, stack and memory, whatever the expression.
// This header is the library's one door: nothing else here is for its users.
#pragma once

#include <stddef.h>

struct CompiledRegex;

// Null when the pattern is not a valid expression (the entry is skipped).
// An expression too large to search here compiles to one that always gives up.
CompiledRegex* CompileRegex(const wchar_t* pattern, size_t length);
// The same, for a program of at most maxBytes: one that needs more compiles
// to an expression that always gives up, at the cost of what it built so far.
CompiledRegex* CompileRegexWithin(const wchar_t* pattern, size_t length, size_t maxBytes);
// The same, with at most *work units of compile work (and never more than
// one compile's own limit); the units used are taken off *work. An expression
// that needs more compiles to an expression that always gives up, so a
// caller (a file of many expressions) can share a bound on their compile.
CompiledRegex* CompileRegexWithWork(const wchar_t* pattern, size_t length, size_t maxBytes, long long* work);
// One compile's own limit, in the units above.
long long RegexCompileBudget();
void FreeRegex(CompiledRegex* regex);

// 1 when the expression matches some part of text, 0 when it matches none,
// -1 when the search gave up (treated like a regular-expression error: the
// entry is skipped for this text and the next one is tried). Each search
// has the same budget of work; one search at a time in the process.
int SearchRegex(const CompiledRegex* regex, const wchar_t* text, size_t length);

// The same, with at most *budget units of work (and never more than one
// search's own limit); the units used are taken off *budget.
int SearchRegexWithin(const CompiledRegex* regex, const wchar_t* text, size_t length, long long* budget);
// One search's own limit, in the units above.
long long RegexSearchBudget();

// A run of characters that every match contains (empty when there is
// none), so callers may rule texts out before searching.
const wchar_t* RegexRequiredText(const CompiledRegex* regex, size_t* length);

// Between these two, the scratch space a search builds is kept for the next
// search (up to a bound) instead of being given back after each one; the
// last release gives it back. For a pass over many labels; calls nest.
void KeepRegexScratch();
void ReleaseRegexScratch();

// Memory, for tests and benchmarks: what one compiled expression holds, the
// scratch space kept between searches (shared by all expressions), and the
// most scratch space the last search used.
size_t RegexBytes(const CompiledRegex* regex);
size_t RegexScratchBytes();
size_t RegexLastSearchScratchBytes();

// Whether every search of the expression gives up at once (too large to search).
bool RegexGivesUp(const CompiledRegex* regex);
