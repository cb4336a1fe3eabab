// Scratch space of the searches: one set for the process, kept between
// searches so they do not build it again, and given back when it grows large.
#include "regex/regex_search_state.h"

#include <deque>
#include <vector>

// Created on the first call and never deleted, so references to it hold until the process ends.
RegexScratch& TheRegexScratch()
{
    static RegexScratch* scratch = new RegexScratch();
    return *scratch;
}

size_t RegexScratchBytes(const RegexScratch& s)
{
    size_t bytes = RegexVectorBytes(s.mark) + RegexVectorBytes(s.memo) + RegexVectorBytes(s.memoRows);
    for (const RegexSimulationLevel& level : s.levels) {
        bytes += sizeof level + RegexVectorBytes(level.current) + RegexVectorBytes(level.next) +
                 RegexVectorBytes(level.stack);
    }
    for (const RegexBacktrackLevel& level : s.backtrack) {
        bytes += sizeof level + RegexVectorBytes(level.frames) + RegexVectorBytes(level.captures) +
                 RegexVectorBytes(level.registers);
    }
    return bytes;
}

void ReleaseRegexScratch(RegexScratch& s)
{
    std::deque<RegexSimulationLevel>().swap(s.levels);
    std::deque<RegexBacktrackLevel>().swap(s.backtrack);
    std::vector<uint32_t>().swap(s.mark);
    std::vector<signed char>().swap(s.memo);
    std::vector<uint32_t>().swap(s.memoRows);
    s.memoLookaheads = 0;
    s.memoSearch = 0;
    s.generation = 0;
}

// Adds levels up to depth. Growing a deque at its end leaves references to existing elements
// valid, so a search can hold its own level while a lookahead opens the next.
RegexSimulationLevel& SimulationLevelAt(RegexScratch& scratch, size_t depth)
{
    while (scratch.levels.size() <= depth) {
        scratch.levels.emplace_back();
    }
    return scratch.levels[depth];
}

RegexBacktrackLevel& BacktrackLevelAt(RegexScratch& scratch, size_t depth)
{
    while (scratch.backtrack.size() <= depth) {
        scratch.backtrack.emplace_back();
    }
    return scratch.backtrack[depth];
}
