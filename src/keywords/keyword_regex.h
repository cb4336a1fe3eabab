// Regular-expression keywords (ECMAScript grammar, case-sensitive), compiled
// once and searched with bounded time and stack, whatever the keyword.
#pragma once

#include <stddef.h>

struct KeywordRegex;

// Null when the pattern is not a valid expression (the entry is skipped).
// An expression too large to search here compiles to one that always gives up.
KeywordRegex* CompileKeywordRegex(const wchar_t* pattern, size_t length);
void FreeKeywordRegex(KeywordRegex* regex);

// 1 when the expression matches some part of text, 0 when it matches none,
// -1 when the search gave up (treated like a regular-expression error: the
// entry is skipped and the next one is tried). An expression that gave up
// once gives up on every later text. One search at a time per expression.
int SearchKeywordRegex(const KeywordRegex* regex, const wchar_t* text, size_t length);
