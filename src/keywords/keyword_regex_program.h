// The compiled form of a regular-expression keyword: a small instruction
// program searched without recursion on the text (see keyword_regex.cpp).
// Shared only by the keyword_regex_*.cpp files.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <regex>
#include <string>
#include <vector>

enum class RegexOp : uint8_t {
    Char,          // x = the character
    Any,           // any character but a line terminator
    Class,         // x = index into classes
    Split,         // try x first, then y
    Jump,          // x
    Save,          // x = capture slot
    ClearCaptures, // x..y = capture slots reset to unset (start of an iteration)
    LoopEnter,     // x = loop register: remember where the iteration began
    LoopCheck,     // x = loop register: an iteration that consumed nothing fails
    LineBegin,
    LineEnd,
    WordBoundary,
    NotWordBoundary,
    Lookahead,     // body at pc + 1 ending in Match; x = continuation, y = memo index, negate
    Backref,       // x = group number
    Match,
};

struct RegexInst {
    RegexOp op;
    bool negate;
    int x;
    int y;
};

// A bracket or a class escape with everything resolved at compile time:
// members below 128 in a bitmap, the others as sorted, disjoint ranges, so
// a test costs one bit or one binary search whatever the class was made of.
struct RegexClass {
    bool negate = false;
    uint32_t ascii[4] = {0, 0, 0, 0};
    std::vector<wchar_t> ranges; // pairs (low, high), low >= 128, ascending
};

struct RegexProgram {
    std::vector<RegexInst> code;
    std::vector<RegexClass> classes;
    int captureSlots = 0;  // 2 per group, group 0 unused
    int loopRegisters = 0;
    int lookaheads = 0;
    bool hasBackrefs = false;
    bool anchoredStart = false;    // every match begins at the label's start
    std::wstring requiredLiteral;  // occurs in the text of every match
    bool literalOnly = false;      // the expression is that text and nothing else
};

enum class RegexBuild { Ok, Invalid, Unsupported };

// At most maxInstructions (and never more than the engine's own limit);
// a keyword that needs more is Unsupported.
RegexBuild BuildRegexProgram(const wchar_t* pattern, size_t length, RegexProgram& program,
                             size_t maxInstructions = static_cast<size_t>(-1));

// Characters 0..0xFFFF, the range that 16-bit and 32-bit wchar_t share;
// tables are 2048 words of membership bits.
constexpr unsigned kRegexCharacters = 0x10000;
constexpr unsigned kRegexTableWords = kRegexCharacters / 32;

// Membership in a class of the library's traits, computed once per class
// for the whole process.
using RegexMask = std::regex_traits<wchar_t>::char_class_type;
const uint32_t* RegexTraitTable(RegexMask mask);
// The tables behind \d, \w and \s.
const uint32_t* RegexEscapeTable(wchar_t letter);

bool RegexIsWordChar(wchar_t c);
bool RegexClassHas(const RegexClass& cls, wchar_t c);
