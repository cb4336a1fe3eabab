// Character classes of regular expressions: brackets and class
// escapes resolved once at compile time, and the membership test searches use.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <regex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "regex/regex_program.h"

// Characters 0..0xFFFF, the range that 16-bit and 32-bit wchar_t share;
// tables are 2048 words of membership bits.
constexpr unsigned kRegexCharacters = 0x10000;
constexpr unsigned kRegexTableWords = kRegexCharacters / 32;

// What a bracket or class escape is made of, before it is resolved.
struct RegexClassParts {
    bool negate = false;
    std::vector<std::pair<unsigned, unsigned>> ranges;
    std::vector<const uint32_t*> tables;     // their members belong
    std::vector<const uint32_t*> notTables;  // their non-members belong (\D \W \S)
};

void AddClassRange(RegexClassParts& parts, wchar_t low, wchar_t high);
// d D s S w W
void AddClassEscape(RegexClassParts& parts, wchar_t letter);

// The classes of one expression: a class met before in it is shared, and
// parts met before are not resolved again.
struct RegexClassPool {
    std::vector<RegexClass>& classes;
    std::unordered_multimap<size_t, int> byHash;   // into classes
    std::unordered_multimap<size_t, int> byParts;  // into resolvedParts
    std::vector<RegexClassParts> resolvedParts;
    std::vector<int> resolvedIndex;
};

// Resolves the parts into bits and ranges and returns the class's index in
// the pool; 0 (and nothing built) once the compile's work is over its bound.
int ResolveClass(RegexClassParts& parts, RegexClassPool& pool, RegexCompileWork& work);

// Whether the class holds exactly one character, and which.
bool SingleMember(const RegexClass& cls, wchar_t& only);

// Membership in a class of the library's traits, computed once per class
// for the whole process.
using RegexMask = std::regex_traits<wchar_t>::char_class_type;
const uint32_t* RegexTraitTable(RegexMask mask);
// The tables behind \d, \w and \s.
const uint32_t* RegexEscapeTable(wchar_t letter);

bool RegexIsWordChar(wchar_t c);
bool RegexClassHas(const RegexClass& cls, wchar_t c);
