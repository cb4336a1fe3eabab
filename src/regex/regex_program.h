// The compiled form of a regular expression: a small instruction
// program searched without recursion on the text. Shared by the files of
// this folder only; users go through regex.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum class RegexOp : uint8_t {
    Char,           // x = the character
    Any,            // any character but a line terminator
    Class,          // x = index into classes
    Split,          // try x first, then y
    Jump,           // x
    Save,           // x = capture slot
    ClearCaptures,  // x..y = capture slots reset to unset (start of an iteration)
    LoopEnter,      // x = loop register: remember where the iteration began
    LoopCheck,      // x = loop register: an iteration that consumed nothing fails
    LineBegin,
    LineEnd,
    WordBoundary,
    NotWordBoundary,
    Lookahead,  // body at pc + 1 ending in Match; x = continuation, y = memo index, negate
    Backref,    // x = group number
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
    std::vector<wchar_t> ranges;  // pairs (low, high), low >= 128, ascending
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
    // The characters a match can begin with, when every match begins with
    // one: below 128 exactly, above by their low seven bits (a superset).
    bool hasFirstSet = false;
    uint32_t firstSet[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

inline bool RegexMayBeginWith(const RegexProgram& program, wchar_t c)
{
    const unsigned u = static_cast<unsigned>(c);
    const unsigned bit = u < 128 ? u : 128 + (u & 127);
    return (program.firstSet[bit >> 5] >> (bit & 31)) & 1;
}

enum class RegexBuild { Ok, Invalid, Unsupported };

// Work of one compile: a node visited while emitting, a range sorted, a
// word of a class table merged. Far more than any expression of ordinary
// size needs, and a few milliseconds at most.
constexpr long long kRegexMaxCompileSteps = 400000;

struct RegexCompileWork {
    long long steps = 0;
    long long limit = kRegexMaxCompileSteps;
    bool overBudget = false;  // the parser keeps reading, for validity, but builds no more classes
};

inline void ChargeCompileWork(RegexCompileWork& work, long long units)
{
    work.steps += units;
    if (work.steps > work.limit) {
        work.overBudget = true;
    }
}

// At most maxInstructions and maxSteps of work (and never more than the
// engine's own limits); an expression that needs more is Unsupported. The work
// done is added to *stepsUsed.
RegexBuild BuildRegexProgram(const wchar_t* pattern, size_t length, RegexProgram& program, size_t maxInstructions,
                             long long maxSteps, long long* stepsUsed);

template <typename T> size_t RegexVectorBytes(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}
