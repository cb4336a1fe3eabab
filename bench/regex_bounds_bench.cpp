// The bounds of the regular-expression engine on the most hostile keywords
// known: the slowest compile, the slowest search, the scratch memory, and the
// cost of one unit of search work (which sets the search budget).
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "regex/regex.h"

namespace {

std::wstring Repeat(const std::wstring& piece, size_t times)
{
    std::wstring out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string Ascii(const std::wstring& text, size_t most = 36)
{
    std::string out;
    for (wchar_t c : text.substr(0, most))
        out += c < 128 ? static_cast<char>(c) : '~';
    if (text.size() > most)
        out += "...(" + std::to_string(text.size()) + ")";
    return out;
}

struct Hostile {
    std::wstring pattern;
    std::wstring text;
};

} // namespace

int wmain()
{
    FreeKeywordRegex(CompileKeywordRegex(L"[\\d\\w\\s]", 8)); // the class tables, once per process
    const std::wstring hiragana300 = Repeat(L"ぁ-ぁ", 300);
    const std::wstring label61 = Repeat(L"あ", 61);
    const std::vector<Hostile> cases = {
        {L"(?:(?:){100000}){100000}", label61},
        {L"(?:(?:(?:){100000}){100000}){100000}", label61},
        {L"(?:){49990}", label61},
        {L"a{0}{49000}", label61},
        {L"[" + hiragana300 + L"]{9000}", label61},
        {L"[a-z]{9998}", Repeat(L"a", 256)},
        {L"(?:[^" + Repeat(L"[:d:]", 190) + L"]?){4950}[xy]", Repeat(L"あ", 512)},
        {L"(?:[^" + Repeat(L"[:d:]", 190) + L"]?){4950}[xy]", label61},
        {L"(?:[^[:d:][:punct:]]?){4950}[xy]", label61},
        {L"(?:(?=)){4999}[xy]", Repeat(L"a", 512)},
        {L"(?:a?){4950}[xy]", Repeat(L"a", 512)},
        {L"(?:a?){4950}[x]", Repeat(L"a", 512)},
        {Repeat(L"(?=", 250) + L"a{9000}" + Repeat(L")", 250), L"abc"},
        {L"^(a|a?)+\\1$", Repeat(L"a", 300) + L"b"},
        {L"(a*)*\\1x", Repeat(L"a", 510)},
        {L"(.*)" + Repeat(L"\\1", 300) + L"x", Repeat(L"a", 510)},
    };
    printf("hostile keywords: compile, one search (units of work used of %lld), memory\n", KeywordRegexSearchBudget());
    double worstCompile = 0, worstSearch = 0, worstUnitNs = 0;
    size_t worstScratch = 0, worstProgram = 0;
    for (const Hostile& c : cases) {
        double t0 = NowMilliseconds();
        KeywordRegex* regex = CompileKeywordRegex(c.pattern.data(), c.pattern.size());
        double compileMs = NowMilliseconds() - t0;
        if (!regex) {
            printf("  %-44s invalid\n", Ascii(c.pattern).c_str());
            continue;
        }
        long long budget = KeywordRegexSearchBudget();
        t0 = NowMilliseconds();
        int result = SearchKeywordRegexWithin(regex, c.text.data(), c.text.size(), &budget);
        double searchMs = NowMilliseconds() - t0;
        long long used = KeywordRegexSearchBudget() - budget;
        size_t program = KeywordRegexBytes(regex);
        size_t scratch = KeywordRegexLastSearchScratchBytes();
        printf("  %-44s compile %7.3f ms  search %7.3f ms  result %2d  units %7lld  program %7zu B  scratch %7zu B\n",
               Ascii(c.pattern).c_str(), compileMs, searchMs, result, used, program, scratch);
        worstCompile = compileMs > worstCompile ? compileMs : worstCompile;
        worstSearch = searchMs > worstSearch ? searchMs : worstSearch;
        if (used > 10000 && searchMs * 1e6 / used > worstUnitNs)
            worstUnitNs = searchMs * 1e6 / used;
        worstScratch = scratch > worstScratch ? scratch : worstScratch;
        worstProgram = program > worstProgram ? program : worstProgram;
        FreeKeywordRegex(regex);
    }
    printf("worst compile %.3f ms (bound 10 ms), worst search %.3f ms (bound 1 ms)\n", worstCompile, worstSearch);
    printf("slowest unit of work %.2f ns: a full budget is %.3f ms\n", worstUnitNs,
           worstUnitNs * KeywordRegexSearchBudget() / 1e6);
    printf("largest program %zu B, most scratch in one search %zu B, scratch kept now %zu B\n", worstProgram,
           worstScratch, KeywordRegexScratchBytes());

    // Ordinary keywords: program and scratch sizes.
    const wchar_t* ordinary[] = {L"Notepad", L"^無題 - メモ帳", L"(Chrome|Firefox)$", L"[0-9]{3}-[0-9]{4}",
                                 L"\\bReport\\b.*\\.xlsx", L"^(?=.*会議)(?!.*議事録)", L"(\\w+) \\1"};
    const std::wstring label = L"無題 - メモ帳 Report 2024.xlsx 会議 word word（Notepad）";
    size_t ordinaryProgram = 0, ordinaryScratch = 0;
    for (const wchar_t* pattern : ordinary) {
        KeywordRegex* regex = CompileKeywordRegex(pattern, wcslen(pattern));
        SearchKeywordRegex(regex, label.data(), label.size());
        ordinaryProgram = KeywordRegexBytes(regex) > ordinaryProgram ? KeywordRegexBytes(regex) : ordinaryProgram;
        ordinaryScratch = KeywordRegexLastSearchScratchBytes() > ordinaryScratch ? KeywordRegexLastSearchScratchBytes()
                                                                                  : ordinaryScratch;
        FreeKeywordRegex(regex);
    }
    printf("ordinary keywords: largest program %zu B, most scratch in one search %zu B\n", ordinaryProgram,
           ordinaryScratch);
    return 0;
}
