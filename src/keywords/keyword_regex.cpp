// Regular-expression keywords. The standard library decides which keywords
// are valid, but its own search backtracks without limit (a keyword such as
// "(a*)*b" never ends, a long one overflows the stack). So the keyword is
// compiled again into a small program (keyword_regex_compile.cpp) and searched
// here by a breadth-first simulation in time proportional to text length
// times program size, with no recursion on the text. Back-references cannot
// be simulated that way; they go to a backtracking search with a step budget
// that gives up (-1) instead of running long.
#include "keywords/keyword_regex.h"

#include "keywords/keyword_regex_program.h"

#include <algorithm>
#include <memory>
#include <new>
#include <regex>
#include <string>
#include <vector>

namespace {

// Work limits for one search (a few milliseconds); far above what any
// ordinary keyword needs.
constexpr long long kSimulationBudget = 10000000;
constexpr long long kBacktrackBudget = 1000000;

// \d, \w and \s for every wide character, as the library's traits define them.
struct TraitTables {
    uint32_t digit[2048];
    uint32_t word[2048];
    uint32_t space[2048];
};

const TraitTables& Tables()
{
    static const TraitTables* tables = [] {
        TraitTables* t = new TraitTables();
        std::regex_traits<wchar_t> traits;
        const wchar_t d[] = L"d", w[] = L"w", s[] = L"s";
        auto digit = traits.lookup_classname(d, d + 1);
        auto word = traits.lookup_classname(w, w + 1);
        auto space = traits.lookup_classname(s, s + 1);
        for (unsigned c = 0; c < 65536; ++c) {
            wchar_t ch = static_cast<wchar_t>(c);
            uint32_t bit = 1u << (c & 31);
            if (traits.isctype(ch, digit))
                t->digit[c >> 5] |= bit;
            if (traits.isctype(ch, word))
                t->word[c >> 5] |= bit;
            if (traits.isctype(ch, space))
                t->space[c >> 5] |= bit;
        }
        return t;
    }();
    return *tables;
}

bool TableHas(const uint32_t* table, wchar_t c)
{
    unsigned u = static_cast<unsigned>(c) & 0xFFFF;
    return (table[u >> 5] >> (u & 31)) & 1;
}

bool ClassHasIgnoringNegation(const RegexClass& cls, wchar_t c)
{
    if (static_cast<unsigned>(c) < 128 && ((cls.ascii[c >> 5] >> (c & 31)) & 1))
        return true;
    for (size_t i = 0; i + 1 < cls.ranges.size(); i += 2) {
        if (c >= cls.ranges[i] && c <= cls.ranges[i + 1])
            return true;
    }
    const TraitTables& t = Tables();
    if ((cls.digit && TableHas(t.digit, c)) || (cls.notDigit && !TableHas(t.digit, c)) ||
        (cls.word && TableHas(t.word, c)) || (cls.notWord && !TableHas(t.word, c)) ||
        (cls.space && TableHas(t.space, c)) || (cls.notSpace && !TableHas(t.space, c)))
        return true;
    if (!cls.namedClasses.empty()) {
        std::regex_traits<wchar_t> traits;
        for (const auto& mask : cls.namedClasses) {
            if (traits.isctype(c, mask))
                return true;
        }
    }
    return false;
}

bool IsLineTerminator(wchar_t c) { return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029; }

// Thread lists of one simulation depth (lookaheads run one depth further).
struct SimulationLevel {
    std::vector<int> current, next, stack;
    std::vector<uint32_t> mark;
    uint32_t generation = 0;
};

struct BacktrackFrame {
    enum Kind { Choice, RestoreCapture, RestoreRegister } kind;
    int a;
    int b;
};

} // namespace

struct KeywordRegex {
    RegexProgram program;
    bool beyondEngine = false; // valid for the library, but not searchable here: every search gives up
    // Once a search ran out of budget the expression gives up on every later
    // label too, so one keyword costs at most one budget per pass.
    mutable bool exhausted = false;
    // Scratch space reused by the searches of this expression (one at a time).
    mutable std::vector<std::unique_ptr<SimulationLevel>> levels;
    mutable std::vector<signed char> lookMemo;
};

namespace {

struct Search {
    const KeywordRegex& regex;
    const RegexProgram& program;
    const wchar_t* text;
    int length;
    long long budget;
};

bool RegexIsWordAt(const Search& s, int pos)
{
    return pos >= 0 && pos < s.length && RegexIsWordChar(s.text[pos]);
}

bool Consumes(const RegexInst& inst, const RegexProgram& program, wchar_t c)
{
    switch (inst.op) {
    case RegexOp::Char: return c == static_cast<wchar_t>(inst.x);
    case RegexOp::Any: return !IsLineTerminator(c);
    case RegexOp::Class: return RegexClassHas(program.classes[inst.x], c);
    default: return false;
    }
}

int RunSimulation(Search& s, int startPc, int startPos, bool anchored, size_t depth);

// Whether the lookahead at pc holds at pos (its body matches there), memoised.
int LookaheadHolds(Search& s, int pc, int pos, size_t depth)
{
    const RegexInst& inst = s.program.code[pc];
    signed char& memo = s.regex.lookMemo[static_cast<size_t>(inst.y) * (s.length + 1) + pos];
    if (memo < 0) {
        int r = RunSimulation(s, pc + 1, pos, true, depth + 1);
        if (r < 0)
            return -1;
        memo = static_cast<signed char>(r);
    }
    return memo;
}

// Adds the threads reachable from pc without consuming a character.
// 1 when the end of the program is reached, -1 when the budget ran out.
int AddThreads(Search& s, SimulationLevel& level, std::vector<int>& list, int pc0, int pos, size_t depth)
{
    const std::vector<RegexInst>& code = s.program.code;
    std::vector<int>& stack = level.stack;
    stack.clear();
    stack.push_back(pc0);
    while (!stack.empty()) {
        int pc = stack.back();
        stack.pop_back();
        if (level.mark[pc] == level.generation)
            continue;
        level.mark[pc] = level.generation;
        if (--s.budget < 0)
            return -1;
        const RegexInst& inst = code[pc];
        switch (inst.op) {
        case RegexOp::Jump:
            stack.push_back(inst.x);
            break;
        case RegexOp::Split:
            stack.push_back(inst.y);
            stack.push_back(inst.x);
            break;
        case RegexOp::Save:
        case RegexOp::ClearCaptures:
        case RegexOp::LoopEnter:
        case RegexOp::LoopCheck:
            // An iteration that consumed nothing leads back to a state already
            // reached, so the empty check cannot change whether a match exists.
            stack.push_back(pc + 1);
            break;
        case RegexOp::LineBegin:
            if (pos == 0)
                stack.push_back(pc + 1);
            break;
        case RegexOp::LineEnd:
            if (pos == s.length)
                stack.push_back(pc + 1);
            break;
        case RegexOp::WordBoundary:
        case RegexOp::NotWordBoundary: {
            bool boundary = RegexIsWordAt(s, pos - 1) != RegexIsWordAt(s, pos);
            if (boundary == (inst.op == RegexOp::WordBoundary))
                stack.push_back(pc + 1);
            break;
        }
        case RegexOp::Lookahead: {
            int holds = LookaheadHolds(s, pc, pos, depth);
            if (holds < 0)
                return -1;
            if ((holds == 1) != inst.negate)
                stack.push_back(inst.x);
            break;
        }
        case RegexOp::Match:
            return 1;
        default:
            list.push_back(pc);
            break;
        }
    }
    return 0;
}

SimulationLevel& LevelAt(const KeywordRegex& regex, size_t depth)
{
    while (regex.levels.size() <= depth) {
        regex.levels.push_back(std::make_unique<SimulationLevel>());
        regex.levels.back()->mark.assign(regex.program.code.size(), 0);
    }
    return *regex.levels[depth];
}

void NextGeneration(SimulationLevel& level)
{
    if (++level.generation == 0) {
        std::fill(level.mark.begin(), level.mark.end(), 0);
        level.generation = 1;
    }
}

// Breadth-first run of the program from startPc; a new thread starts at every
// position unless anchored. 1 when some thread reaches the end.
int RunSimulation(Search& s, int startPc, int startPos, bool anchored, size_t depth)
{
    SimulationLevel& level = LevelAt(s.regex, depth);
    level.current.clear();
    NextGeneration(level);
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
        NextGeneration(level);
        for (size_t i = 0; i < level.current.size(); ++i) {
            int pc = level.current[i];
            if (--s.budget < 0)
                return -1;
            if (Consumes(s.program.code[pc], s.program, c)) {
                int r = AddThreads(s, level, level.next, pc + 1, pos + 1, depth);
                if (r != 0)
                    return r;
            }
        }
        level.current.swap(level.next);
    }
}

// Depth-first search in the order the grammar prescribes, with captures, for
// programs with back-references. 1 match, 0 none, -1 budget exhausted.
int RunBacktrack(Search& s, int pc, int pos, std::vector<int>& captures, std::vector<int>& registers)
{
    const std::vector<RegexInst>& code = s.program.code;
    std::vector<BacktrackFrame> stack;
    while (true) {
        bool fail = false;
        if (--s.budget < 0)
            return -1;
        const RegexInst& inst = code[pc];
        switch (inst.op) {
        case RegexOp::Char:
        case RegexOp::Any:
        case RegexOp::Class:
            if (pos < s.length && Consumes(inst, s.program, s.text[pos])) {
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
            stack.push_back({BacktrackFrame::Choice, inst.y, pos});
            pc = inst.x;
            break;
        case RegexOp::Save:
            stack.push_back({BacktrackFrame::RestoreCapture, inst.x, captures[inst.x]});
            captures[inst.x] = pos;
            ++pc;
            break;
        case RegexOp::ClearCaptures:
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
            bool boundary = RegexIsWordAt(s, pos - 1) != RegexIsWordAt(s, pos);
            if (boundary == (inst.op == RegexOp::WordBoundary))
                ++pc;
            else
                fail = true;
            break;
        }
        case RegexOp::Lookahead: {
            // The body runs on its own and is not backtracked into; captures
            // it makes stay (undoably) when it holds.
            std::vector<int> inner = captures;
            std::vector<int> innerRegisters = registers;
            int r = RunBacktrack(s, pc + 1, pos, inner, innerRegisters);
            if (r < 0)
                return -1;
            if ((r == 1) == inst.negate) {
                fail = true;
                break;
            }
            if (!inst.negate) {
                for (size_t slot = 0; slot < captures.size(); ++slot) {
                    if (captures[slot] != inner[slot]) {
                        stack.push_back({BacktrackFrame::RestoreCapture, static_cast<int>(slot), captures[slot]});
                        captures[slot] = inner[slot];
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

// The library's own compiler decides which keywords are well formed. It is
// shown a copy with every non-ASCII character replaced by a plain letter:
// mingw's libstdc++ narrows fullwidth forms such as '（' to their ASCII
// look-alikes and then takes them for operators, so "（Notepad）$" would be
// refused or misread although every label holds those brackets. The order
// of non-ASCII range ends ([ん-ぁ]) is checked by our own parser.
bool LibraryAccepts(const wchar_t* pattern, size_t length)
{
    try {
        std::wstring copy(pattern, length);
        for (wchar_t& c : copy) {
            if (static_cast<unsigned>(c) >= 128)
                c = L'q';
        }
        std::wregex expression(copy, std::regex_constants::ECMAScript);
        return true;
    } catch (const std::regex_error&) {
        return false;
    }
}

} // namespace

bool RegexIsWordChar(wchar_t c)
{
    return TableHas(Tables().word, c);
}

bool RegexClassHas(const RegexClass& cls, wchar_t c)
{
    bool member;
    if (static_cast<unsigned>(c) < 128)
        member = (cls.ascii[c >> 5] >> (c & 31)) & 1;
    else
        member = ClassHasIgnoringNegation(cls, c);
    return member != cls.negate;
}

bool RegexClassHasRaw(const RegexClass& cls, wchar_t c) { return ClassHasIgnoringNegation(cls, c); }

KeywordRegex* CompileKeywordRegex(const wchar_t* pattern, size_t length)
{
    try {
        std::unique_ptr<KeywordRegex> regex(new KeywordRegex());
        RegexBuild built = BuildRegexProgram(pattern, length, regex->program);
        if (built == RegexBuild::Invalid)
            return nullptr;
        // Too large for us means skipped whatever the library says, and
        // sparing it such a keyword spares its slow expansion too.
        if (built == RegexBuild::Unsupported) {
            regex->beyondEngine = true;
            regex->program = RegexProgram();
            return regex.release();
        }
        if (!LibraryAccepts(pattern, length))
            return nullptr;
        return regex.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void FreeKeywordRegex(KeywordRegex* regex)
{
    delete regex;
}

int SearchKeywordRegex(const KeywordRegex* regex, const wchar_t* text, size_t length)
{
    if (regex->beyondEngine || regex->exhausted || length > 0x7FFFFFF)
        return -1;
    const RegexProgram& program = regex->program;
    if (!ContainsLiteral(text, length, program.requiredLiteral))
        return 0;
    try {
        Search s{*regex, program, text, static_cast<int>(length), 0};
        if (!program.hasBackrefs) {
            s.budget = kSimulationBudget;
            if (program.lookaheads > 0)
                regex->lookMemo.assign(static_cast<size_t>(program.lookaheads) * (length + 1), -1);
            int r = RunSimulation(s, 0, 0, program.anchoredStart, 0);
            regex->exhausted = r < 0;
            return r;
        }
        s.budget = kBacktrackBudget;
        std::vector<int> captures, registers;
        int lastStart = program.anchoredStart ? 0 : s.length;
        for (int start = 0; start <= lastStart; ++start) {
            captures.assign(static_cast<size_t>(program.captureSlots), -1);
            registers.assign(static_cast<size_t>(program.loopRegisters), -1);
            int r = RunBacktrack(s, 0, start, captures, registers);
            regex->exhausted = r < 0;
            if (r != 0)
                return r;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
