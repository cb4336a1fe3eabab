// What one search of a compiled expression works with: the program, the text,
// the budget, and the scratch space kept between searches. Shared by the
// simulation, the backtracker and the search door; users go through regex.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "regex/regex_classes.h"
#include "regex/regex_program.h"

// Units beyond the plain step for the costlier steps, so that a budget is
// about the same time whatever the expression spends it on.
constexpr long long kRegexClassTestCost = 3;
constexpr long long kRegexWordTestCost = 2;
// A frame the backtracker keeps for later: pushed, popped, and the memory
// it takes the first time the stack grows that deep.
constexpr long long kRegexFrameCost = 3;
constexpr long long kRegexLookaheadEntryCost = 16;
// Characters passed over while looking for one that can begin a match, or
// for the text every match holds, per unit: a table test or a compare each.
constexpr long long kRegexScanPerUnit = 4;
// Setting a search up and taking it down, and one step of the simulation
// over a character before any thread moves.
constexpr long long kRegexSearchEntryCost = 4;
constexpr long long kRegexCharacterStepCost = 1;
// Lookahead memo cells made ready per unit (one byte each, set in a run).
constexpr long long kRegexMemoCellsPerUnit = 64;

inline long long RegexScanCost(long long characters)
{
    return (characters + kRegexScanPerUnit - 1) / kRegexScanPerUnit;
}

// Thread lists of one simulation depth (lookaheads run one depth further).
struct RegexSimulationLevel {
    std::vector<int> current;
    std::vector<int> next;
    std::vector<int> stack;
    uint32_t generation = 0;
};

struct RegexBacktrackFrame {
    enum Kind { Choice, RestoreCapture, RestoreRegister } kind;
    int a;
    int b;
};

struct RegexBacktrackLevel {
    std::vector<RegexBacktrackFrame> frames;
    std::vector<int> captures;
    std::vector<int> registers;
};

// Shared by every search (one at a time): an expression keeps none of it.
struct RegexScratch {
    std::deque<RegexSimulationLevel> levels;
    // Which instructions a level reached at this step. A lookahead body is a
    // stretch of code no other level runs, so the levels can share one array;
    // each step takes a new generation instead of clearing it.
    std::vector<uint32_t> mark;
    uint32_t generation = 0;
    // Lookahead answers by (lookahead, position), a row per lookahead. A row
    // is made ready the first time a search asks it (memoRows says which
    // search that was), so a search pays only for the rows it uses.
    std::vector<signed char> memo;
    std::vector<uint32_t> memoRows;
    uint32_t memoSearch = 0;
    size_t memoLookaheads = 0;
    std::deque<RegexBacktrackLevel> backtrack;
    size_t lastSearchBytes = 0;
    int keepers = 0;  // passes that asked for it to be kept between searches
};

RegexScratch& TheRegexScratch();
size_t RegexScratchBytes(const RegexScratch& scratch);
void ReleaseRegexScratch(RegexScratch& scratch);
RegexSimulationLevel& SimulationLevelAt(RegexScratch& scratch, size_t depth);
RegexBacktrackLevel& BacktrackLevelAt(RegexScratch& scratch, size_t depth);

inline uint32_t NextRegexGeneration(RegexScratch& scratch)
{
    if (++scratch.generation == 0) {
        std::fill(scratch.mark.begin(), scratch.mark.end(), 0);
        scratch.generation = 1;
    }
    return scratch.generation;
}

struct RegexSearch {
    const RegexProgram& program;
    RegexScratch& scratch;
    const wchar_t* text;
    int length;
    long long budget;
};

// Takes a step of this cost off the budget; a step the budget cannot pay
// is not taken (so a search never overdraws by more than one unit).
inline bool ChargeSearch(RegexSearch& s, long long cost)
{
    if (s.budget < cost) {
        s.budget = -1;
        return false;
    }
    s.budget -= cost;
    return true;
}

inline bool IsLineTerminator(wchar_t c)
{
    return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029;
}

inline bool IsWordAt(const RegexSearch& s, int pos)
{
    return pos >= 0 && pos < s.length && RegexIsWordChar(s.text[pos]);
}

// Whether the instruction takes c (its cost is charged by the caller).
inline bool Consumes(const RegexSearch& s, const RegexInst& inst, wchar_t c)
{
    switch (inst.op) {
    case RegexOp::Char:
        return c == static_cast<wchar_t>(inst.x);
    case RegexOp::Any:
        return !IsLineTerminator(c);
    case RegexOp::Class:
        return RegexClassHas(s.program.classes[inst.x], c);
    default:
        return false;
    }
}

// Units of one instruction's step: a class test is a binary search, a word
// test reads a table twice; the backtracker's frames kept for later cost a
// unit of their own.
inline long long StepCost(const RegexInst& inst)
{
    switch (inst.op) {
    case RegexOp::Class:
        return 1 + kRegexClassTestCost;
    case RegexOp::WordBoundary:
    case RegexOp::NotWordBoundary:
        return 1 + kRegexWordTestCost;
    default:
        return 1;
    }
}

// Breadth-first run of the program from startPc, for programs without
// back-references; a new thread starts at every position unless anchored.
// 1 when some thread reaches the end, 0 when none does, -1 when the budget ran out.
int RunSimulation(RegexSearch& s, int startPc, int startPos, bool anchored, size_t depth);

// Depth-first search from pc at pos in the order the grammar prescribes,
// for programs with back-references; the captures and loop registers of
// this depth are set up by the caller. 1 match, 0 none, -1 budget exhausted.
int RunBacktrack(RegexSearch& s, int pc, int pos, size_t depth);
