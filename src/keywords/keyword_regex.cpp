// Regular-expression keywords. The standard library's own search backtracks
// without limit (a keyword such as "(a*)*b" never ends, a long one overflows
// the stack), so a keyword is compiled into a small program of our own
// (keyword_regex_compile.cpp) and searched here by a breadth-first
// simulation in time proportional to text length times program size, with no
// recursion on the text. Back-references cannot be simulated that way; they
// go to a backtracking search. Every unit of work either search does is
// charged to a budget where it is done, and a search that runs out gives up
// (-1) instead of running long.
#include "keywords/keyword_regex.h"

#include "keywords/keyword_regex_program.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// One search's work: well under a millisecond, and far above what any
// ordinary keyword needs on a window label.
constexpr long long kSearchBudget = 100000;
// Units beyond the plain step for the costlier steps, so that a budget is
// about the same time whatever the keyword spends it on.
constexpr long long kClassTestCost = 3;
constexpr long long kLookaheadEntryCost = 16;
// Scratch space kept for the next search; a search that needed more gives
// the rest back when it ends.
constexpr size_t kKeptScratchBytes = 64 * 1024;
// Lookahead results remembered per search (one byte each); lookaheads past
// this are evaluated again when asked, each time at their cost.
constexpr size_t kMemoCells = 64 * 1024;

bool IsLineTerminator(wchar_t c) { return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029; }

// Thread lists of one simulation depth (lookaheads run one depth further).
struct SimulationLevel {
    std::vector<int> current, next, stack;
    uint32_t generation = 0;
};

struct BacktrackFrame {
    enum Kind { Choice, RestoreCapture, RestoreRegister } kind;
    int a;
    int b;
};

struct BacktrackLevel {
    std::vector<BacktrackFrame> frames;
    std::vector<int> captures;
    std::vector<int> registers;
};

// Shared by every search (one at a time): an expression keeps none of it.
struct Scratch {
    std::deque<SimulationLevel> levels;
    // Which instructions a level reached at this step. A lookahead body is a
    // stretch of code no other level runs, so the levels can share one array;
    // each step takes a new generation instead of clearing it.
    std::vector<uint32_t> mark;
    uint32_t generation = 0;
    std::vector<signed char> memo;
    size_t memoLookaheads = 0;
    std::deque<BacktrackLevel> backtrack;
    size_t lastSearchBytes = 0;
};

Scratch& TheScratch()
{
    static Scratch* scratch = new Scratch();
    return *scratch;
}

template <typename T> size_t VectorBytes(const std::vector<T>& v) { return v.capacity() * sizeof(T); }

size_t ScratchBytes(const Scratch& s)
{
    size_t bytes = VectorBytes(s.mark) + VectorBytes(s.memo);
    for (const SimulationLevel& level : s.levels)
        bytes += sizeof level + VectorBytes(level.current) + VectorBytes(level.next) + VectorBytes(level.stack);
    for (const BacktrackLevel& level : s.backtrack)
        bytes += sizeof level + VectorBytes(level.frames) + VectorBytes(level.captures) + VectorBytes(level.registers);
    return bytes;
}

void ReleaseScratch(Scratch& s)
{
    std::deque<SimulationLevel>().swap(s.levels);
    std::deque<BacktrackLevel>().swap(s.backtrack);
    std::vector<uint32_t>().swap(s.mark);
    std::vector<signed char>().swap(s.memo);
    s.generation = 0;
}

uint32_t NextGeneration(Scratch& s)
{
    if (++s.generation == 0) {
        std::fill(s.mark.begin(), s.mark.end(), 0);
        s.generation = 1;
    }
    return s.generation;
}

} // namespace

struct KeywordRegex {
    RegexProgram program;
    bool beyondEngine = false; // valid, but not searchable here: every search gives up
};

namespace {

struct Search {
    const RegexProgram& program;
    Scratch& scratch;
    const wchar_t* text;
    int length;
    long long budget;
};

// Takes a step of this cost off the budget; a step the budget cannot pay
// is not taken (so a search never overdraws by more than one unit).
bool Charge(Search& s, long long cost)
{
    if (s.budget < cost) {
        s.budget = -1;
        return false;
    }
    s.budget -= cost;
    return true;
}

bool IsWordAt(const Search& s, int pos)
{
    return pos >= 0 && pos < s.length && RegexIsWordChar(s.text[pos]);
}

// Whether the instruction takes c; a class test is a binary search, charged as two.
bool Consumes(Search& s, const RegexInst& inst, wchar_t c)
{
    switch (inst.op) {
    case RegexOp::Char: return c == static_cast<wchar_t>(inst.x);
    case RegexOp::Any: return !IsLineTerminator(c);
    case RegexOp::Class: s.budget -= kClassTestCost; return RegexClassHas(s.program.classes[inst.x], c);
    default: return false;
    }
}

SimulationLevel& LevelAt(Scratch& scratch, size_t depth)
{
    while (scratch.levels.size() <= depth)
        scratch.levels.emplace_back();
    return scratch.levels[depth];
}

int RunSimulation(Search& s, int startPc, int startPos, bool anchored, size_t depth);

// Whether the lookahead at pc holds at pos (its body matches there).
int LookaheadHolds(Search& s, int pc, int pos, size_t depth)
{
    const RegexInst& inst = s.program.code[pc];
    const size_t look = static_cast<size_t>(inst.y);
    const size_t cell = look * static_cast<size_t>(s.length + 1) + static_cast<size_t>(pos);
    if (look < s.scratch.memoLookaheads && s.scratch.memo[cell] >= 0)
        return s.scratch.memo[cell];
    if (!Charge(s, kLookaheadEntryCost))
        return -1;
    int r = RunSimulation(s, pc + 1, pos, true, depth + 1);
    // The memo is sized before the search, so it has not moved meanwhile.
    if (r >= 0 && look < s.scratch.memoLookaheads)
        s.scratch.memo[cell] = static_cast<signed char>(r);
    return r;
}

// Adds the threads reachable from pc without consuming a character.
// 1 when the end of the program is reached, -1 when the budget ran out.
int AddThreads(Search& s, SimulationLevel& level, std::vector<int>& list, int pc0, int pos, size_t depth)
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
            if (--budget < 0) {
                s.budget = budget;
                return -1;
            }
            const RegexInst& inst = code[pc];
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
                if (pos == 0)
                    next = pc + 1;
                break;
            case RegexOp::LineEnd:
                if (pos == s.length)
                    next = pc + 1;
                break;
            case RegexOp::WordBoundary:
            case RegexOp::NotWordBoundary: {
                bool boundary = IsWordAt(s, pos - 1) != IsWordAt(s, pos);
                if (boundary == (inst.op == RegexOp::WordBoundary))
                    next = pc + 1;
                break;
            }
            case RegexOp::Lookahead: {
                s.budget = budget;
                int holds = LookaheadHolds(s, pc, pos, depth);
                budget = s.budget;
                if (holds < 0)
                    return -1;
                // The body ran on other levels; their marks are theirs.
                mark = s.scratch.mark.data();
                if ((holds == 1) != inst.negate)
                    next = inst.x;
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

// Breadth-first run of the program from startPc; a new thread starts at every
// position unless anchored. 1 when some thread reaches the end.
int RunSimulation(Search& s, int startPc, int startPos, bool anchored, size_t depth)
{
    SimulationLevel& level = LevelAt(s.scratch, depth);
    level.current.clear();
    level.generation = NextGeneration(s.scratch);
    for (int pos = startPos;; ++pos) {
        if (!anchored || pos == startPos) {
            int r = AddThreads(s, level, level.current, startPc, pos, depth);
            if (r != 0)
                return r;
        }
        if (pos == s.length || (level.current.empty() && anchored))
            return 0;
        wchar_t c = s.text[pos];
        level.next.clear();
        level.generation = NextGeneration(s.scratch);
        for (size_t i = 0; i < level.current.size(); ++i) {
            int pc = level.current[i];
            if (--s.budget < 0)
                return -1;
            if (Consumes(s, s.program.code[pc], c)) {
                // One hop over a jump is part of this step.
                int to = pc + 1;
                if (s.program.code[to].op == RegexOp::Jump)
                    to = s.program.code[to].x;
                int r = AddThreads(s, level, level.next, to, pos + 1, depth);
                if (r != 0)
                    return r;
            }
        }
        level.current.swap(level.next);
    }
}

BacktrackLevel& BacktrackAt(Scratch& scratch, size_t depth)
{
    while (scratch.backtrack.size() <= depth)
        scratch.backtrack.emplace_back();
    return scratch.backtrack[depth];
}

// Depth-first search in the order the grammar prescribes, with the captures
// and loop registers of this depth, for programs with back-references.
// 1 match, 0 none, -1 budget exhausted.
int RunBacktrack(Search& s, int pc, int pos, size_t depth)
{
    const std::vector<RegexInst>& code = s.program.code;
    BacktrackLevel& level = BacktrackAt(s.scratch, depth);
    std::vector<int>& captures = level.captures;
    std::vector<int>& registers = level.registers;
    std::vector<BacktrackFrame>& stack = level.frames;
    stack.clear();
    while (true) {
        bool fail = false;
        if (--s.budget < 0)
            return -1;
        const RegexInst& inst = code[pc];
        switch (inst.op) {
        case RegexOp::Char:
        case RegexOp::Any:
        case RegexOp::Class:
            if (pos < s.length && Consumes(s, inst, s.text[pos])) {
                ++pc;
                ++pos;
            } else {
                fail = true;
            }
            break;
        case RegexOp::Jump:
            pc = inst.x;
            break;
        case RegexOp::Split:
            // A frame kept for later costs a unit of its own.
            --s.budget;
            stack.push_back({BacktrackFrame::Choice, inst.y, pos});
            pc = inst.x;
            break;
        case RegexOp::Save:
            --s.budget;
            stack.push_back({BacktrackFrame::RestoreCapture, inst.x, captures[inst.x]});
            captures[inst.x] = pos;
            ++pc;
            break;
        case RegexOp::ClearCaptures:
            if (!Charge(s, inst.y - inst.x))
                return -1;
            for (int slot = inst.x; slot <= inst.y; ++slot) {
                if (captures[slot] != -1) {
                    stack.push_back({BacktrackFrame::RestoreCapture, slot, captures[slot]});
                    captures[slot] = -1;
                }
            }
            ++pc;
            break;
        case RegexOp::LoopEnter:
            stack.push_back({BacktrackFrame::RestoreRegister, inst.x, registers[inst.x]});
            registers[inst.x] = pos;
            ++pc;
            break;
        case RegexOp::LoopCheck:
            if (registers[inst.x] == pos)
                fail = true;
            else
                ++pc;
            break;
        case RegexOp::LineBegin:
            if (pos == 0)
                ++pc;
            else
                fail = true;
            break;
        case RegexOp::LineEnd:
            if (pos == s.length)
                ++pc;
            else
                fail = true;
            break;
        case RegexOp::WordBoundary:
        case RegexOp::NotWordBoundary: {
            bool boundary = IsWordAt(s, pos - 1) != IsWordAt(s, pos);
            if (boundary == (inst.op == RegexOp::WordBoundary))
                ++pc;
            else
                fail = true;
            break;
        }
        case RegexOp::Lookahead: {
            // The body runs on its own, one depth further, and is not
            // backtracked into; captures it makes stay (undoably) when it
            // holds. Copying the registers there and back is charged by size.
            if (!Charge(s, static_cast<long long>(captures.size() + registers.size()) * 2 + kLookaheadEntryCost))
                return -1;
            BacktrackLevel& inner = BacktrackAt(s.scratch, depth + 1);
            inner.captures = captures;
            inner.registers = registers;
            int r = RunBacktrack(s, pc + 1, pos, depth + 1);
            if (r < 0)
                return -1;
            if ((r == 1) == inst.negate) {
                fail = true;
                break;
            }
            if (!inst.negate) {
                for (size_t slot = 0; slot < captures.size(); ++slot) {
                    if (captures[slot] != inner.captures[slot]) {
                        stack.push_back({BacktrackFrame::RestoreCapture, static_cast<int>(slot), captures[slot]});
                        captures[slot] = inner.captures[slot];
                    }
                }
            }
            pc = inst.x;
            break;
        }
        case RegexOp::Backref: {
            int from = captures[inst.x * 2];
            int to = captures[inst.x * 2 + 1];
            if (from < 0 || to < from) { // a group that took no part matches the empty text
                ++pc;
                break;
            }
            int count = to - from;
            // A comparison costs its length.
            if (!Charge(s, count))
                return -1;
            if (count > s.length - pos ||
                std::char_traits<wchar_t>::compare(s.text + from, s.text + pos, static_cast<size_t>(count)) != 0) {
                fail = true;
                break;
            }
            pos += count;
            ++pc;
            break;
        }
        case RegexOp::Match:
            return 1;
        }
        if (!fail)
            continue;
        while (true) {
            if (stack.empty())
                return 0;
            BacktrackFrame frame = stack.back();
            stack.pop_back();
            if (frame.kind == BacktrackFrame::RestoreCapture) {
                captures[frame.a] = frame.b;
            } else if (frame.kind == BacktrackFrame::RestoreRegister) {
                registers[frame.a] = frame.b;
            } else {
                pc = frame.a;
                pos = frame.b;
                break;
            }
        }
    }
}

bool ContainsLiteral(const wchar_t* text, size_t length, const std::wstring& literal)
{
    size_t k = literal.size();
    if (k == 0)
        return true;
    if (k > length)
        return false;
    const wchar_t first = literal[0];
    const wchar_t* last = text + (length - k);
    for (const wchar_t* p = text; p <= last; ++p) {
        p = std::char_traits<wchar_t>::find(p, static_cast<size_t>(last - p) + 1, first);
        if (p == nullptr)
            return false;
        if (std::char_traits<wchar_t>::compare(p + 1, literal.data() + 1, k - 1) == 0)
            return true;
    }
    return false;
}

int RunSearch(const RegexProgram& program, Search& s)
{
    Scratch& scratch = s.scratch;
    if (scratch.mark.size() < program.code.size())
        scratch.mark.resize(program.code.size(), 0);
    if (!program.hasBackrefs) {
        const size_t cells = static_cast<size_t>(s.length) + 1;
        scratch.memoLookaheads = std::min(static_cast<size_t>(program.lookaheads), kMemoCells / cells);
        scratch.memo.assign(scratch.memoLookaheads * cells, -1);
        return RunSimulation(s, 0, 0, program.anchoredStart, 0);
    }
    BacktrackLevel& top = BacktrackAt(scratch, 0);
    int lastStart = program.anchoredStart ? 0 : s.length;
    for (int start = 0; start <= lastStart; ++start) {
        if (!Charge(s, program.captureSlots + program.loopRegisters))
            return -1;
        top.captures.assign(static_cast<size_t>(program.captureSlots), -1);
        top.registers.assign(static_cast<size_t>(program.loopRegisters), -1);
        int r = RunBacktrack(s, 0, start, 0);
        if (r != 0)
            return r;
    }
    return 0;
}

} // namespace

KeywordRegex* CompileKeywordRegexWithin(const wchar_t* pattern, size_t length, size_t maxBytes)
{
    try {
        std::unique_ptr<KeywordRegex> regex(new KeywordRegex());
        const size_t room = maxBytes > sizeof(KeywordRegex) ? maxBytes - sizeof(KeywordRegex) : 0;
        RegexBuild built = BuildRegexProgram(pattern, length, regex->program, room / sizeof(RegexInst));
        if (built == RegexBuild::Invalid)
            return nullptr;
        if (built == RegexBuild::Ok && KeywordRegexBytes(regex.get()) > maxBytes)
            built = RegexBuild::Unsupported;
        if (built == RegexBuild::Unsupported) {
            regex->beyondEngine = true;
            regex->program = RegexProgram();
        }
        return regex.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

KeywordRegex* CompileKeywordRegex(const wchar_t* pattern, size_t length)
{
    return CompileKeywordRegexWithin(pattern, length, static_cast<size_t>(-1));
}

void FreeKeywordRegex(KeywordRegex* regex)
{
    delete regex;
}

long long KeywordRegexSearchBudget() { return kSearchBudget; }

int SearchKeywordRegexWithin(const KeywordRegex* regex, const wchar_t* text, size_t length, long long* budget)
{
    TheScratch().lastSearchBytes = 0;
    if (regex->beyondEngine || length > 0x7FFFFFF || *budget <= 0)
        return -1;
    const RegexProgram& program = regex->program;
    if (!ContainsLiteral(text, length, program.requiredLiteral))
        return 0;
    // A keyword of plain characters matches where its text occurs.
    if (program.literalOnly)
        return 1;
    const long long allowed = std::min(*budget, kSearchBudget);
    Scratch& scratch = TheScratch();
    Search s{program, scratch, text, static_cast<int>(length), allowed};
    int result;
    try {
        result = RunSearch(program, s);
    } catch (const std::bad_alloc&) {
        result = -1;
    }
    if (result < 0 || s.budget < 0)
        s.budget = std::min(s.budget, 0LL);
    *budget -= allowed - s.budget;
    scratch.lastSearchBytes = ScratchBytes(scratch);
    if (scratch.lastSearchBytes > kKeptScratchBytes)
        ReleaseScratch(scratch);
    return result;
}

int SearchKeywordRegex(const KeywordRegex* regex, const wchar_t* text, size_t length)
{
    long long budget = kSearchBudget;
    return SearchKeywordRegexWithin(regex, text, length, &budget);
}

const wchar_t* KeywordRegexRequiredText(const KeywordRegex* regex, size_t* length)
{
    *length = regex->program.requiredLiteral.size();
    return regex->program.requiredLiteral.c_str();
}

size_t KeywordRegexBytes(const KeywordRegex* regex)
{
    const RegexProgram& p = regex->program;
    size_t bytes = sizeof(KeywordRegex) + VectorBytes(p.code) + VectorBytes(p.classes) +
                   p.requiredLiteral.capacity() * sizeof(wchar_t);
    for (const RegexClass& cls : p.classes)
        bytes += VectorBytes(cls.ranges);
    return bytes;
}

size_t KeywordRegexScratchBytes() { return ScratchBytes(TheScratch()); }

size_t KeywordRegexLastSearchScratchBytes() { return TheScratch().lastSearchBytes; }

bool KeywordRegexGivesUp(const KeywordRegex* regex) { return regex->beyondEngine; }
