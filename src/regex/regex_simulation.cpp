// The breadth-first simulation of a compiled expression: every thread of the
// program advances one character at a time, so a search takes time
// proportional to text length times program size, with no recursion on the
// text. Every unit of work is charged to the budget where it is done.
#include "regex/regex_search_state.h"

#include <vector>

namespace {

// Whether the lookahead at pc holds at pos (its body matches there).
int LookaheadHolds(RegexSearch& s, int pc, int pos, size_t depth)
{
    const RegexInst& inst = s.program.code[pc];
    const size_t look = static_cast<size_t>(inst.y);
    const size_t cells = static_cast<size_t>(s.length) + 1;
    const size_t cell = look * cells + static_cast<size_t>(pos);
    if (look < s.scratch.memoLookaheads) {
        RegexScratch& scratch = s.scratch;
        // All the room this search may use is made at once, so the memo never
        // moves while a lookahead body runs; made anew, it is paid for.
        const size_t memoCells = scratch.memoLookaheads * cells;
        if (scratch.memo.size() < memoCells || scratch.memoRows.size() < scratch.memoLookaheads) {
            const size_t grown = (memoCells > scratch.memo.size() ? memoCells - scratch.memo.size() : 0) +
                                 (scratch.memoLookaheads > scratch.memoRows.size()
                                      ? (scratch.memoLookaheads - scratch.memoRows.size()) * sizeof(uint32_t)
                                      : 0);
            if (!ChargeSearch(s, static_cast<long long>((grown + kRegexMemoCellsPerUnit - 1) / kRegexMemoCellsPerUnit))) {
                return -1;
            }
            if (scratch.memo.size() < memoCells) {
                scratch.memo.resize(memoCells, -1);
            }
            if (scratch.memoRows.size() < scratch.memoLookaheads) {
                scratch.memoRows.resize(scratch.memoLookaheads, 0);
            }
        }
        if (scratch.memoRows[look] != scratch.memoSearch) {
            // This search's first question to the row: it is cleared now, at its cost.
            if (!ChargeSearch(s, (static_cast<long long>(cells) + kRegexMemoCellsPerUnit - 1) /
                                     kRegexMemoCellsPerUnit)) {
                return -1;
            }
            std::fill(scratch.memo.begin() + static_cast<std::ptrdiff_t>(look * cells),
                      scratch.memo.begin() + static_cast<std::ptrdiff_t>(look * cells + cells),
                      static_cast<signed char>(-1));
            scratch.memoRows[look] = scratch.memoSearch;
        } else if (scratch.memo[cell] >= 0) {
            return scratch.memo[cell];
        }
    }
    if (!ChargeSearch(s, kRegexLookaheadEntryCost)) {
        return -1;
    }
    int r = RunSimulation(s, pc + 1, pos, true, depth + 1);
    // The memo was sized before the body ran, so it has not moved meanwhile.
    if (r >= 0 && look < s.scratch.memoLookaheads) {
        s.scratch.memo[cell] = static_cast<signed char>(r);
    }
    return r;
}

// Adds the threads reachable from pc without consuming a character.
// 1 when the end of the program is reached, -1 when the budget ran out.
int AddThreads(RegexSearch& s, RegexSimulationLevel& level, std::vector<int>& list, int pc0, int pos, size_t depth)
{
    const std::vector<RegexInst>& code = s.program.code;
    uint32_t* mark = s.scratch.mark.data();
    const uint32_t generation = level.generation;
    std::vector<int>& stack = level.stack;
    stack.clear();
    int pc = pc0;
    // Kept in a register here; the lookahead below charges s.budget itself.
    long long budget = s.budget;
    // Follows the first way of each split at once; only the second waits on the stack.
    while (true) {
        int next = -1;
        if (mark[pc] != generation) {
            mark[pc] = generation;
            const RegexInst& inst = code[pc];
            // Reaching an instruction is a unit; testing a word boundary costs more.
            const bool wordTest = inst.op == RegexOp::WordBoundary || inst.op == RegexOp::NotWordBoundary;
            const long long cost = wordTest ? 1 + kRegexWordTestCost : 1;
            if (budget < cost) {
                s.budget = -1;
                return -1;
            }
            budget -= cost;
            switch (inst.op) {
            case RegexOp::Jump:
                next = inst.x;
                break;
            case RegexOp::Split:
                stack.push_back(inst.y);
                next = inst.x;
                break;
            case RegexOp::Save:
            case RegexOp::ClearCaptures:
            case RegexOp::LoopEnter:
            case RegexOp::LoopCheck:
                // An iteration that consumed nothing leads back to a state already
                // reached, so the empty check cannot change whether a match exists.
                next = pc + 1;
                break;
            case RegexOp::LineBegin:
                if (pos == 0) {
                    next = pc + 1;
                }
                break;
            case RegexOp::LineEnd:
                if (pos == s.length) {
                    next = pc + 1;
                }
                break;
            case RegexOp::WordBoundary:
            case RegexOp::NotWordBoundary: {
                bool boundary = IsWordAt(s, pos - 1) != IsWordAt(s, pos);
                if (boundary == (inst.op == RegexOp::WordBoundary)) {
                    next = pc + 1;
                }
                break;
            }
            case RegexOp::Lookahead: {
                s.budget = budget;
                int holds = LookaheadHolds(s, pc, pos, depth);
                budget = s.budget;
                if (holds < 0) {
                    return -1;
                }
                // The body ran on other levels; their marks are theirs.
                mark = s.scratch.mark.data();
                if ((holds == 1) != inst.negate) {
                    next = inst.x;
                }
                break;
            }
            case RegexOp::Match:
                s.budget = budget;
                return 1;
            default:
                list.push_back(pc);
                break;
            }
        }
        if (next >= 0) {
            pc = next;
        } else if (!stack.empty()) {
            pc = stack.back();
            stack.pop_back();
        } else {
            s.budget = budget;
            return 0;
        }
    }
}

}  // namespace

int RunSimulation(RegexSearch& s, int startPc, int startPos, bool anchored, size_t depth)
{
    RegexSimulationLevel& level = SimulationLevelAt(s.scratch, depth);
    level.current.clear();
    level.generation = NextRegexGeneration(s.scratch);
    // From the program's start, a match must begin with one of its first characters.
    const bool filtered = startPc == 0 && s.program.hasFirstSet;
    for (int pos = startPos;; ++pos) {
        if (filtered && level.current.empty()) {
            // No thread is alive: the next match can only begin at such a character.
            const int from = pos;
            // Anchored, only the first position can begin one.
            const int last = anchored ? std::min(s.length, startPos + 1) : s.length;
            while (pos < last && !RegexMayBeginWith(s.program, s.text[pos])) {
                ++pos;
            }
            if (!ChargeSearch(s, RegexScanCost(pos - from + 1))) {
                return -1;
            }
            if (pos == last) {
                pos = s.length;
            }
            if (pos == s.length || (anchored && pos != startPos)) {
                return 0;
            }
            if (pos != from) {
                // Marks of the position left behind must not hide states here.
                level.generation = NextRegexGeneration(s.scratch);
            }
        }
        if ((!anchored || pos == startPos) &&
            (!filtered || (pos < s.length && RegexMayBeginWith(s.program, s.text[pos])))) {
            int r = AddThreads(s, level, level.current, startPc, pos, depth);
            if (r != 0) {
                return r;
            }
        }
        if (pos == s.length || (level.current.empty() && anchored)) {
            return 0;
        }
        if (!ChargeSearch(s, kRegexCharacterStepCost)) {
            return -1;
        }
        wchar_t c = s.text[pos];
        level.next.clear();
        level.generation = NextRegexGeneration(s.scratch);
        for (size_t i = 0; i < level.current.size(); ++i) {
            int pc = level.current[i];
            if (!ChargeSearch(s, StepCost(s.program.code[pc]))) {
                return -1;
            }
            if (Consumes(s, s.program.code[pc], c)) {
                // One hop over a jump is part of this step.
                int to = pc + 1;
                if (s.program.code[to].op == RegexOp::Jump) {
                    to = s.program.code[to].x;
                }
                int r = AddThreads(s, level, level.next, to, pos + 1, depth);
                if (r != 0) {
                    return r;
                }
            }
        }
        level.current.swap(level.next);
    }
}
