// The bounds of the regular-expression engine on the most hostile keywords
// known: the slowest compile, the slowest search, the scratch memory, the
// cost of one unit of search work (which sets the search budget), and whole
// keyword files compiled and searched as a pass does. Builds for Windows and
// natively (scripts/bench-native.sh), so figures come from both.
#include <stdio.h>
#include <wchar.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "keywords/regex_keywords.h"
#include "regex/regex.h"

namespace {

std::wstring Repeat(const std::wstring& piece, size_t times)
{
    std::wstring out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Turns a pattern into something a narrow printf can show: each character outside ASCII becomes
// one ~, and a cut text ends with its full length. With the default limit, 61 hiragana come out as
// 36 tildes and "...(61)".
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

// A keyword file of these lines compiled and searched against every label,
// each keyword in file order as a pass asks it (without the pass's test of
// the text every match holds, so a little more work than a pass does).
struct FileRun {
    double compileMs;
    double passMs;
    // Labels that were hit, not matches: a label counts once, through the first line that matches
    // it.
    int hits;
    long long searchUnits;
    long long compileUnits;
    long long mostByOneLine;  // of its share
    int cutShort;             // lines that used up their share
};

// Lays the lines out as a keyword file, compiles them and asks them for each label, timing the two
// stages apart. Lines beyond kKeywordEntries are dropped, so a caller that cares about its last
// line must keep the list within that number.
FileRun RunFile(const std::vector<std::wstring>& lines, const std::vector<std::wstring>& labels)
{
    std::vector<wchar_t> entries(static_cast<size_t>(kKeywordEntries) * kKeywordEntryLength, 0);
    const int count = static_cast<int>(lines.size() < static_cast<size_t>(kKeywordEntries) ? lines.size()
                                                                                          : kKeywordEntries);
    for (int i = 0; i < count; ++i) {
        // The buffer starts zeroed and at most kKeywordEntryLength - 1 characters are copied, so
        // the last place of each entry stays zero and ends the string. A longer line is cut there,
        // which can make it a different expression.
        wcsncpy(entries.data() + static_cast<size_t>(i) * kKeywordEntryLength, lines[static_cast<size_t>(i)].c_str(),
                kKeywordEntryLength - 1);
    }
    FileRun run = {0, 0, 0, 0, 0, 0, 0};
    const double t0 = NowMilliseconds();
    RegexKeywordFile file;
    CompileRegexKeywordFile(entries.data(), count, &file);
    const double t1 = NowMilliseconds();
    // One static object serves every run, so BeginRegexPassShares has to come before the first
    // search; the figures read from shares below would otherwise mix two runs.
    static RegexPassShares shares;
    BeginRegexPassShares(&shares, file.searchable);
    // The scratch memory is held across the whole pass and given back before the clock is read, so
    // passMs includes both ends as well as setting up the shares.
    KeepRegexScratch();
    for (const std::wstring& label : labels) {
        for (int i = 0; i < count; ++i) {
            // Only 1 is a hit. With any other answer the next line is asked, so a line that ran
            // out of its share does not keep later lines from answering.
            if (SearchRegexKeyword(&shares, file, i, label.c_str(), label.size()) == 1) {
                ++run.hits;
                break;
            }
        }
    }
    ReleaseRegexScratch();
    const double t2 = NowMilliseconds();
    run.compileMs = t1 - t0;
    run.passMs = t2 - t1;
    // The shares count downwards: what the pass was allowed at the start less what is left is what
    // it used.
    run.searchUnits = RegexPassWork() - shares.left;
    run.compileUnits = file.compileWork;
    for (int i = 0; i < count; ++i) {
        // This covers every line, also those no label ever reached because an earlier line matched
        // first.
        run.mostByOneLine = std::max(run.mostByOneLine, shares.used[i]);
        run.cutShort += shares.dropped[i];
    }
    FreeRegexKeywordFile(&file);
    return run;
}

std::vector<std::wstring> Lines(const std::wstring& line, size_t count)
{
    return std::vector<std::wstring>(count, line);
}

// The labels hit when each line is asked alone, with a whole search's
// budget: what a fair pass answers for lines that are not costly.
int AloneHits(const std::vector<std::wstring>& lines, const std::vector<std::wstring>& labels)
{
    std::vector<CompiledRegex*> regexes;
    for (const std::wstring& line : lines) {
        // A line that does not compile leaves a null entry, which the search below skips, so it
        // simply hits nothing.
        regexes.push_back(CompileRegex(line.data(), line.size()));
    }
    int hits = 0;
    for (const std::wstring& label : labels) {
        for (CompiledRegex* regex : regexes) {
            // As in RunFile, a label stops at its first match, which keeps the two counts
            // comparable. Here, though, the line is compiled at its full length rather than from a
            // fixed-size entry.
            if (regex && SearchRegex(regex, label.data(), label.size()) == 1) {
                ++hits;
                break;
            }
        }
    }
    for (CompiledRegex* regex : regexes) {
        FreeRegex(regex);
    }
    return hits;
}

}  // namespace

int wmain()
{
    // The first compile and the first search of the process: nothing is left
    // for them to build.
    const std::wstring allNames = L"[[:alnum:][:alpha:][:blank:][:cntrl:][:digit:][:graph:][:lower:][:print:]"
                                  L"[:punct:][:space:][:upper:][:xdigit:][:d:][:s:][:w:]]";
    double t0 = NowMilliseconds();
    // This has to remain the first use of the engine in the process, or the figure would no longer
    // show what a first compile costs.
    CompiledRegex* first = CompileRegex(allNames.data(), allNames.size());
    const double firstCompileMs = NowMilliseconds() - t0;
    FreeRegex(first);
    // Compiling stays outside the clock, so the next figure is the search alone. The word boundary
    // before Notepad in the text makes 1 the expected result.
    CompiledRegex* note = CompileRegex(L"\\bNote", 6);
    const std::wstring untitled = L"Untitled - Notepad";
    t0 = NowMilliseconds();
    const int noteFound = SearchRegex(note, untitled.data(), untitled.size());
    const double firstSearchMs = NowMilliseconds() - t0;
    FreeRegex(note);
    printf("first compile of the process (15 class names) %.3f ms, first search (\\bNote) %.3f ms, result %d\n",
           firstCompileMs, firstSearchMs, noteFound);

    const std::wstring hiragana300 = Repeat(L"ぁ-ぁ", 300);
    const std::wstring label61 = Repeat(L"あ", 61);
    const std::wstring title70 = L"Untitled - Notepad" + Repeat(L".", 52);
    // The star repeats 150 empty groups for each character, so a search carries many captures
    // along. None of the texts used with it holds U+0001 or U+0002, so it cannot match and has to
    // be followed to the end.
    const std::wstring captures = L"(?:" + Repeat(L"()", 150) + L".)*[\\u0001\\u0002]\\1";
    const std::vector<Hostile> cases = {
        {allNames, label61},
        {Repeat(L"[\\W]", 255), label61},
        {captures, title70},
        {L"(?:\\B){5359,5359}\\u200B^", Repeat(L"a", 510) + L"\u200B"},
        {L"(?:\\b){5359,5359}\\u200B^", Repeat(L"a ", 255) + L"\u200B"},
        {L"[[.a.]][[=a=]][[.space.]]", L"aa a"},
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
    printf("hostile keywords: compile, one search (units of work used of %lld), memory\n", RegexSearchBudget());
    double worstCompile = 0, worstSearch = 0, worstUnitNs = 0;
    size_t worstScratch = 0, worstProgram = 0;
    for (const Hostile& c : cases) {
        double t0 = NowMilliseconds();
        CompiledRegex* regex = CompileRegex(c.pattern.data(), c.pattern.size());
        double compileMs = NowMilliseconds() - t0;
        // A pattern the engine refuses is listed but enters none of the worst figures.
        if (!regex) {
            printf("  %-44s invalid\n", Ascii(c.pattern).c_str());
            continue;
        }
        // Each case gets a full budget of its own. The search lowers it through the pointer, and
        // the difference from the full value is the number of units used.
        long long budget = RegexSearchBudget();
        t0 = NowMilliseconds();
        int result = SearchRegexWithin(regex, c.text.data(), c.text.size(), &budget);
        double searchMs = NowMilliseconds() - t0;
        long long used = RegexSearchBudget() - budget;
        size_t program = RegexBytes(regex);
        // This reports on the latest search only, so it must be read before anything else is
        // searched.
        size_t scratch = RegexLastSearchScratchBytes();
        printf("  %-44s compile %7.3f ms  search %7.3f ms  result %2d  units %7lld  program %7zu B  scratch %7zu B\n",
               Ascii(c.pattern).c_str(), compileMs, searchMs, result, used, program, scratch);
        worstCompile = compileMs > worstCompile ? compileMs : worstCompile;
        worstSearch = searchMs > worstSearch ? searchMs : worstSearch;
        // Short searches are left out because fixed costs and the clock's resolution would pass
        // for work: 0.02 ms over 100 units would read as 200 ns a unit. The test also keeps a
        // search with no units from dividing by zero.
        if (used > 10000 && searchMs * 1e6 / used > worstUnitNs)
            worstUnitNs = searchMs * 1e6 / used;
        worstScratch = scratch > worstScratch ? scratch : worstScratch;
        worstProgram = program > worstProgram ? program : worstProgram;
        FreeRegex(regex);
    }
    printf("worst compile %.3f ms (bound 10 ms), worst search %.3f ms (bound 1 ms)\n", worstCompile, worstSearch);
    // Nanoseconds per unit times units, divided by 1e6, gives milliseconds: at 10 ns, a budget of
    // 100000 units would take 1 ms. This predicts the slowest search even if no case spent its
    // whole budget.
    printf("slowest unit of work %.2f ns: a full budget is %.3f ms\n", worstUnitNs,
           worstUnitNs * RegexSearchBudget() / 1e6);
    printf("largest program %zu B, most scratch in one search %zu B, scratch kept now %zu B\n", worstProgram,
           worstScratch, RegexScratchBytes());

    // Ordinary keywords: program and scratch sizes.
    const wchar_t* ordinary[] = {L"Notepad", L"^無題 - メモ帳", L"(Chrome|Firefox)$", L"[0-9]{3}-[0-9]{4}",
                                 L"\\bReport\\b.*\\.xlsx", L"^(?=.*会議)(?!.*議事録)", L"(\\w+) \\1"};
    const std::wstring label = L"無題 - メモ帳 Report 2024.xlsx 会議 word word（Notepad）";
    size_t ordinaryProgram = 0, ordinaryScratch = 0;
    for (const wchar_t* pattern : ordinary) {
        CompiledRegex* regex = CompileRegex(pattern, wcslen(pattern));
        // The answer is not used; the search runs only so that its scratch size can be read below.
        SearchRegex(regex, label.data(), label.size());
        ordinaryProgram = RegexBytes(regex) > ordinaryProgram ? RegexBytes(regex) : ordinaryProgram;
        ordinaryScratch = RegexLastSearchScratchBytes() > ordinaryScratch ? RegexLastSearchScratchBytes()
                                                                                  : ordinaryScratch;
        FreeRegex(regex);
    }
    printf("ordinary keywords: largest program %zu B, most scratch in one search %zu B\n", ordinaryProgram,
           ordinaryScratch);

    // Whole files of the most hostile lines: compiled, then asked for 256 labels.
    std::vector<std::wstring> labels;
    // Four kinds of label take turns, 64 of each, so no file is measured on a single kind of text.
    // They run from 61 to 73 characters; number 2, for example, is 20 characters of title and 50
    // dots.
    for (int i = 0; i < 256; ++i) {
        labels.push_back(i % 4 == 0   ? std::wstring(61, L'あ')
                         : i % 4 == 1 ? std::wstring(60, L'a') + L"b"
                         : i % 4 == 2 ? L"Untitled " + std::to_wstring(i) + L" - Notepad" + Repeat(L".", 50)
                                      : L"Calculator " + std::to_wstring(i) + Repeat(L" x", 29) + L"\u200B");
    }
    // Only the 64 Untitled labels can be hit, and only through the final line, so the hits column
    // shows whether 900 costly lines still leave a cheap one its answer.
    std::vector<std::wstring> starving = Lines(captures, 900);
    starving.push_back(L"Notepad");
    std::vector<std::wstring> manyClasses;
    for (int i = 0; i < kKeywordEntries; ++i) {
        std::wstring line;
        for (int k = 0; k < 100; ++k) {
            line += L"[\\W\\x" + std::wstring(1, L"0123456789abcdef"[(i + k) % 16]) +
                    std::wstring(1, L"0123456789abcdef"[k % 16]) + L"]";
        }
        manyClasses.push_back(line);
    }
    struct HostileFile {
        const char* name;
        std::vector<std::wstring> lines;
    };
    const std::vector<HostileFile> files = {
        {"1024 x [\\W] written 255 times", Lines(Repeat(L"[\\W]", 255), kKeywordEntries)},
        {"1024 x 100 classes, each its own", manyClasses},
        {"900 x 150 groups and \\1, then Notepad", starving},
        {"1024 x (?:[^[:d:][:punct:]]?){600}[xy]", Lines(L"(?:[^[:d:][:punct:]]?){600}[xy]", kKeywordEntries)},
        {"1024 x (?:(?=)){4999}[xy]", Lines(L"(?:(?=)){4999}[xy]", kKeywordEntries)},
        {"1024 x [a-z]{9998}", Lines(L"[a-z]{9998}", kKeywordEntries)},
        {"1024 x (?:\\B){5359}\\u200B^", Lines(L"(?:\\B){5359,5359}\\u200B^", kKeywordEntries)},
        {"1024 x ^(a|a?)+\\1$", Lines(L"^(a|a?)+\\1$", kKeywordEntries)},
        {"1024 x 15 class names", Lines(allNames, kKeywordEntries)},
    };
    printf("whole files: compile, then 256 labels (units of %lld search, %lld compile)\n", RegexPassWork(),
           RegexFileCompileWork());
    double worstFile = 0;
    for (const HostileFile& f : files) {
        const FileRun run = RunFile(f.lines, labels);
        printf("  %-40s compile %8.1f ms  pass %8.1f ms  hits %3d  units %9lld / %9lld\n", f.name, run.compileMs,
               run.passMs, run.hits, run.searchUnits, run.compileUnits);
        // Compile and pass are added before comparing, since the bound is on the whole file and
        // the slowest compile and the slowest pass may belong to different files.
        worstFile = run.compileMs + run.passMs > worstFile ? run.compileMs + run.passMs : worstFile;
    }
    printf("worst whole file %.1f ms (bound 1000 ms natively, 2000 ms under Wine)\n", worstFile);

    // Fair passes: a line that is not costly answers every label, whatever
    // the lines before it cost; and no file's pass after its first is slow.
    std::vector<std::wstring> notepadTitles;
    for (int i = 0; i < 114; ++i) {
        notepadTitles.push_back(NotepadTitle(i));
    }
    std::vector<std::wstring> titles380;
    std::vector<std::wstring> everyday;
    for (int i = 0; i < 256; ++i) {
        // Even with a one-digit number, 20 copies make 420 characters, so the cut leaves exactly
        // 380 for every label.
        titles380.push_back(Repeat(L"Untitled " + std::to_wstring(i) + L" - Notepad ", 20).substr(0, 380));
        everyday.push_back(EverydayTitle(i));
    }
    std::vector<std::wstring> ordinaryThenLast;
    std::vector<std::wstring> ordinaryFull;
    for (int i = 0; i < kKeywordEntries; ++i) {
        ordinaryFull.push_back(OrdinaryRegexLine(i));
    }
    // One ordinary line gives way to the special last one. Appending it to a full list would put
    // it past kKeywordEntries, where RunFile drops it.
    ordinaryThenLast.assign(ordinaryFull.begin(), ordinaryFull.end() - 1);
    ordinaryThenLast.push_back(NotepadOrWordpadLast());
    std::vector<std::wstring> costlyThenLast = Lines(captures, kKeywordEntries - 1);
    costlyThenLast.push_back(NotepadOrWordpadLast());
    std::vector<std::wstring> costlyThenFromStart = Lines(captures, kKeywordEntries - 1);
    costlyThenFromStart.push_back(NotepadOrWordpadFromStartLast());
    // The class excludes both space and non-space characters, so it matches no character at all,
    // and only the last line can hit a label.
    std::vector<std::wstring> neverThenLast = Lines(L"[^\\s\\S]", kKeywordEntries - 1);
    neverThenLast.push_back(NotepadOrWordpadLast());
    // The lists are pointed to, not owned, so the vectors above must outlive the table and stay
    // unchanged while it is used.
    struct FairFile {
        const char* name;
        const std::vector<std::wstring>* lines;
        const std::vector<std::wstring>* labels;
    };
    // Each empty lookahead would succeed, but they stand behind a class that matches nothing, so
    // the expected count is 0. With 253 of them the line is 1020 characters long.
    const std::vector<std::wstring> memoLines = Lines(L"^[^\\s\\S]" + Repeat(L"(?=)", 253), kKeywordEntries);
    const FairFile fair[] = {
        {"1023 ordinary, then (Notepad|Wordpad)", &ordinaryThenLast, &notepadTitles},
        {"1023 x 150 groups and \\1, then the same", &costlyThenLast, &notepadTitles},
        {"1023 x 150 groups and \\1, then ^.*(Notepad|Wordpad)", &costlyThenFromStart, &notepadTitles},
        {"1023 x [^\\s\\S], then the same", &neverThenLast, &notepadTitles},
        {"1024 ordinary lines, everyday titles", &ordinaryFull, &everyday},
        {"1024 x ^[^\\s\\S](?=)x253, 380 characters", &memoLines, &titles380},
    };
    printf("fair passes: hits beside the lines' answers alone; pass after the first (bound 50 ms natively, "
           "100 ms under Wine)\n");
    double worstLater = 0;
    for (const FairFile& f : fair) {
        // The expected count is printed beside the measured one and not checked: a difference
        // shows in the table but does not change the exit code. The same holds for the time
        // bounds.
        const int expected = AloneHits(*f.lines, *f.labels);
        const FileRun first = RunFile(*f.lines, *f.labels);
        // The same file is compiled and run a second time. The hits, units and pass time shown
        // come from this run, while the first one gives only its total time.
        const FileRun later = RunFile(*f.lines, *f.labels);
        printf("  %-44s hits %3d of %3d expected (%3zu labels)  first %7.1f ms  later pass %6.1f ms  units %9lld"
               "  most by a line %7lld of %lld, %4d cut short\n",
               f.name, later.hits, expected, f.labels->size(), first.compileMs + first.passMs, later.passMs,
               later.searchUnits, later.mostByOneLine, RegexPassShareTotal() / kKeywordEntries, later.cutShort);
        worstLater = later.passMs > worstLater ? later.passMs : worstLater;
    }
    // The ratio is taken against the native bound of 50 ms, so under Wine a value up to 2 is still
    // within the bound.
    printf("worst pass after the first %.1f ms (bound 50 ms natively, 100 ms under Wine), ratio to bound %.2f\n",
           worstLater, worstLater / 50.0);
    return 0;
}

#ifndef _WIN32
// Outside Windows the C runtime starts a program at main and knows nothing of wmain, so this hands
// over to it.
int main()
{
    return wmain();
}
#endif
