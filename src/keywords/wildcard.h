// Wildcard patterns: '*' any run (an empty one too), '?' one character,
// everything else itself, case-sensitive; no escape.
#pragma once

// 1 when the pattern covers the whole text, else 0; an empty pattern
// covers nothing, not even an empty text. Time bounded by the product of
// the two lengths, stack constant.
int WildcardMatch(const wchar_t* text, const wchar_t* pattern);
