// Regular expressions. The standard library's own search backtracks
// without limit (an expression such as "(a*)*b" never ends, a long one overflows
// the stack), so an expression is compiled into a small program of our own
// (regex_parse.cpp, regex_emit.cpp) and searched by a breadth-first
// simulation (regex_simulation.cpp); back-references cannot be simulated that
// way and go to a backtracking search (regex_backtrack.cpp). Every unit of
// work either search does is charged to a budget where it is done, and a
// search that runs out gives up (-1) instead of running long.
#include "regex/regex.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "regex/regex_program.h"
#include "regex/regex_search_state.h"

namespace {

// One search's work: well under a millisecond, and far above what any
// ordinary expression needs on a short text.
constexpr long long kSearchBudget = 100000;
// Scratch space kept for the next search; a search that needed more gives
// it back when it ends. Within a pass more is kept, so that a costly expression
// does not build its space again for every label.
constexpr size_t kKeptScratchBytes = 64 * 1024;
constexpr size_t kKeptScratchBytesInPass = 2 * 1024 * 1024;
// Lookahead results remembered per search (one byte each); lookaheads past
// this are evaluated again when asked, each time at their cost.
constexpr size_t kMemoCells = 64 * 1024;

}  // namespace

struct CompiledRegex {
    RegexProgram program;
    bool beyondEngine = false;  // valid, but not searchable here: every search gives up
};

namespace {

bool ContainsLiteral(const wchar_t* text, size_t length, const std::wstring& literal)
{
    size_t k = literal.size();
    if (k == 0) {
        return true;
    }
    if (k > length) {
        return false;
    }
    const wchar_t first = literal[0];
    const wchar_t* last = text + (length - k);
    for (const wchar_t* p = text; p <= last; ++p) {
        p = std::char_traits<wchar_t>::find(p, static_cast<size_t>(last - p) + 1, first);
        if (p == nullptr) {
            return false;
        }
        if (std::char_traits<wchar_t>::compare(p + 1, literal.data() + 1, k - 1) == 0) {
            return true;
        }
    }
    return false;
}

int RunSearch(const RegexProgram& program, RegexSearch& s)
{
    RegexScratch& scratch = s.scratch;
    if (scratch.mark.size() < program.code.size()) {
        scratch.mark.resize(program.code.size(), 0);
    }
    if (!program.hasBackrefs) {
        const size_t cells = static_cast<size_t>(s.length) + 1;
        // Room and rows are made ready when a lookahead is first asked
        // (regex_simulation.cpp), so a search that asks none pays nothing for them.
        scratch.memoLookaheads = std::min(static_cast<size_t>(program.lookaheads), kMemoCells / cells);
        if (++scratch.memoSearch == 0) {
            std::fill(scratch.memoRows.begin(), scratch.memoRows.end(), 0u);
            scratch.memoSearch = 1;
        }
        return RunSimulation(s, 0, 0, program.anchoredStart, 0);
    }
    RegexBacktrackLevel& top = BacktrackLevelAt(scratch, 0);
    int lastStart = program.anchoredStart ? 0 : s.length;
    for (int start = 0; start <= lastStart; ++start) {
        if (program.hasFirstSet) {
            // A match must begin with one of the program's first characters.
            const int from = start;
            const int last = std::min(s.length, lastStart + 1);
            while (start < last && !RegexMayBeginWith(program, s.text[start])) {
                ++start;
            }
            if (!ChargeSearch(s, RegexScanCost(start - from + 1))) {
                return -1;
            }
            if (start == last) {
                start = s.length;
            }
            if (start == s.length || start > lastStart) {
                return 0;
            }
        }
        if (!ChargeSearch(s, program.captureSlots + program.loopRegisters)) {
            return -1;
        }
        top.captures.assign(static_cast<size_t>(program.captureSlots), -1);
        top.registers.assign(static_cast<size_t>(program.loopRegisters), -1);
        int r = RunBacktrack(s, 0, start, 0);
        if (r != 0) {
            return r;
        }
    }
    return 0;
}

}  // namespace

CompiledRegex* CompileRegexWithWork(const wchar_t* pattern, size_t length, size_t maxBytes, long long* work)
{
    try {
        std::unique_ptr<CompiledRegex> regex(new CompiledRegex());
        const size_t room = maxBytes > sizeof(CompiledRegex) ? maxBytes - sizeof(CompiledRegex) : 0;
        long long used = 0;
        RegexBuild built =
            BuildRegexProgram(pattern, length, regex->program, room / sizeof(RegexInst), std::max(0LL, *work), &used);
        *work -= used;
        if (built == RegexBuild::Invalid) {
            return nullptr;
        }
        if (built == RegexBuild::Ok && RegexBytes(regex.get()) > maxBytes) {
            built = RegexBuild::Unsupported;
        }
        if (built == RegexBuild::Unsupported) {
            regex->beyondEngine = true;
            regex->program = RegexProgram();
        }
        return regex.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CompiledRegex* CompileRegexWithin(const wchar_t* pattern, size_t length, size_t maxBytes)
{
    long long work = kRegexMaxCompileSteps;
    return CompileRegexWithWork(pattern, length, maxBytes, &work);
}

CompiledRegex* CompileRegex(const wchar_t* pattern, size_t length)
{
    return CompileRegexWithin(pattern, length, static_cast<size_t>(-1));
}

long long RegexCompileBudget()
{
    return kRegexMaxCompileSteps;
}

void FreeRegex(CompiledRegex* regex)
{
    delete regex;
}

long long RegexSearchBudget()
{
    return kSearchBudget;
}

int SearchRegexWithin(const CompiledRegex* regex, const wchar_t* text, size_t length, long long* budget)
{
    TheRegexScratch().lastSearchBytes = 0;
    if (regex->beyondEngine || length > 0x7FFFFFF || *budget <= 0) {
        return -1;
    }
    const RegexProgram& program = regex->program;
    const long long allowed = std::min(*budget, kSearchBudget);
    RegexScratch& scratch = TheRegexScratch();
    RegexSearch s{program, scratch, text, static_cast<int>(length), allowed};
    int result;
    // Looking for the text every match holds is work of the search too.
    if (!ChargeSearch(s, kRegexSearchEntryCost +
                             (program.requiredLiteral.empty() ? 0 : RegexScanCost(static_cast<long long>(length) + 1)))) {
        result = -1;
    } else if (!ContainsLiteral(text, length, program.requiredLiteral)) {
        result = 0;
    } else if (program.literalOnly) {
        // An expression of plain characters matches where its text occurs.
        result = 1;
    } else {
        try {
            result = RunSearch(program, s);
        } catch (const std::bad_alloc&) {
            result = -1;
        }
    }
    // A search that ran out took no step it could not pay: it used exactly what it was allowed.
    if (s.budget < 0) {
        result = -1;
        s.budget = 0;
    }
    *budget -= allowed - s.budget;
    scratch.lastSearchBytes = RegexScratchBytes(scratch);
    if (scratch.lastSearchBytes > (scratch.keepers > 0 ? kKeptScratchBytesInPass : kKeptScratchBytes)) {
        ReleaseRegexScratch(scratch);
    }
    return result;
}

int SearchRegex(const CompiledRegex* regex, const wchar_t* text, size_t length)
{
    long long budget = kSearchBudget;
    return SearchRegexWithin(regex, text, length, &budget);
}

void KeepRegexScratch()
{
    ++TheRegexScratch().keepers;
}

void ReleaseRegexScratch()
{
    RegexScratch& scratch = TheRegexScratch();
    if (scratch.keepers > 0 && --scratch.keepers == 0 && RegexScratchBytes(scratch) > kKeptScratchBytes) {
        ReleaseRegexScratch(scratch);
    }
}

const wchar_t* RegexRequiredText(const CompiledRegex* regex, size_t* length)
{
    *length = regex->program.requiredLiteral.size();
    return regex->program.requiredLiteral.c_str();
}

size_t RegexBytes(const CompiledRegex* regex)
{
    const RegexProgram& p = regex->program;
    size_t bytes = sizeof(CompiledRegex) + RegexVectorBytes(p.code) + RegexVectorBytes(p.classes) +
                   p.requiredLiteral.capacity() * sizeof(wchar_t);
    for (const RegexClass& cls : p.classes) {
        bytes += RegexVectorBytes(cls.ranges);
    }
    return bytes;
}

size_t RegexScratchBytes()
{
    return RegexScratchBytes(TheRegexScratch());
}

size_t RegexLastSearchScratchBytes()
{
    return TheRegexScratch().lastSearchBytes;
}

bool RegexGivesUp(const CompiledRegex* regex)
{
    return regex->beyondEngine;
}
