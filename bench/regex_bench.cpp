// Time of one keyword pass: 256 candidate labels against 1024 regular-expression
// keywords, with our engine and with std::wregex's own search; then the
// expressions that make a backtracking search explode.
#include <windows.h>

#include <stdio.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "regex/regex.h"

namespace {

const wchar_t* const kWords[] = {
    L"Notepad", L"Explorer", L"Chrome", L"Firefox", L"Visual Studio Code", L"Excel", L"Word", L"Outlook",
    L"Terminal", L"Slack", L"Discord", L"Teams", L"Zoom", L"Spotify", L"Paint", L"Calculator", L"Settings",
    L"メモ帳", L"エクスプローラー", L"電卓", L"設定", L"ペイント", L"無題", L"新しいタブ", L"ダウンロード",
    L"ドキュメント", L"プロジェクト", L"会議", L"見積書", L"議事録", L"写真", L"音楽",
};
const wchar_t* const kClasses[] = {
    L"Notepad", L"CabinetWClass", L"Chrome_WidgetWin_1", L"MozillaWindowClass", L"XLMAIN", L"OpusApp",
    L"rctrl_renwnd32", L"CASCADIA_HOSTING_WINDOW_CLASS", L"ApplicationFrameWindow", L"MSPaintApp",
};

// Each call takes one number from the shared generator, so adding or dropping a call shifts the
// draws of whatever is built after it. The count is a divisor and must not be zero.
std::wstring Pick(std::mt19937& random, const wchar_t* const* list, size_t count)
{
    return list[random() % count];
}

std::vector<std::wstring> MakeLabels(std::mt19937& random)
{
    std::vector<std::wstring> labels;
    const size_t words = sizeof(kWords) / sizeof(kWords[0]);
    const size_t classes = sizeof(kClasses) / sizeof(kClasses[0]);
    while (labels.size() < 256) {
        std::wstring title = Pick(random, kWords, words) + L" " + std::to_wstring(random() % 1000) + L" - " +
                             Pick(random, kWords, words) + L" " + Pick(random, kWords, words);
        // The target length is drawn anew at each check, from 20 to 59. A title of 30 characters
        // grows only if the draw asks for 31 or more, and one of 59 or more stops whatever is
        // drawn, so the loop ends.
        while (title.size() < 20 + random() % 40)
            title += L" " + Pick(random, kWords, words);
        // The class name stands last, in fullwidth parentheses, because the shapes with （%c） in
        // MakeKeywords look for exactly that ending.
        labels.push_back(title + L"（" + Pick(random, kClasses, classes) + L"）");
    }
    return labels;
}

// Keywords of the kinds people write: words, alternatives, anchors, classes, counts.
std::vector<std::wstring> MakeKeywords(std::mt19937& random)
{
    // The marks %1 and %2 take words and %c takes a window class, all pasted in unescaped, so
    // entries of kWords and kClasses must hold no character with a meaning in an expression. The
    // rest of a shape is syntax that both engines have to accept, because wmain builds std::wregex
    // objects from these keywords outside any try block.
    const wchar_t* const shapes[] = {
        L"%1", L"^%1", L"%1$", L"%1|%2", L"^(?:%1|%2) ", L"%1.*%2", L"%1 \\d+", L"\\b%1\\b", L"[Nn]ote%1",
        L"%1（%c）$", L"^%1 \\d{3} - ", L"（%c）$", L"(%1|%2)[0-9]{2,4}", L"%1(?!%2)", L"^[^ ]+ %1", L"%1\\s*-\\s*%2",
    };
    const size_t words = sizeof(kWords) / sizeof(kWords[0]);
    const size_t classes = sizeof(kClasses) / sizeof(kClasses[0]);
    std::vector<std::wstring> keywords;
    while (keywords.size() < 1024) {
        std::wstring shape = shapes[random() % (sizeof(shapes) / sizeof(shapes[0]))];
        // Mostly words that occur in no label, as in a real keyword file.
        auto word = [&] {
            std::wstring w = Pick(random, kWords, words);
            // Seven draws in eight glue a number to the word, as in Notepad37. The labels put a
            // space before their numbers, so such a word occurs in none of them; the remaining
            // eighth can hit.
            if (random() % 8 != 0)
                w += std::to_wstring(random() % 100);
            return w;
        };
        std::wstring keyword;
        for (size_t i = 0; i < shape.size(); ++i) {
            // A mark is two characters replaced by one draw: "^%1 \\d{3} - " may become "^Excel42
            // \\d{3} - ". A % at the very end of a shape has no second character and is copied as
            // it stands.
            if (shape[i] == L'%' && i + 1 < shape.size()) {
                wchar_t which = shape[++i];
                // Whatever follows the % other than c takes a fresh word, so the digits only tell
                // a reader the marks apart; writing %1 twice would not repeat the same word.
                keyword += which == L'c' ? Pick(random, kClasses, classes) : word();
            } else {
                keyword += shape[i];
            }
        }
        keywords.push_back(keyword);
    }
    return keywords;
}

// The two passes fill gaveUp differently: OurPass counts searches that returned -1, while
// LibraryPass counts expressions whose construction threw. The two numbers cannot be compared, and
// only the first is printed.
struct Pass {
    double compileMs;
    double searchMs;
    int hits;
    int gaveUp;
};

Pass OurPass(const std::vector<std::wstring>& labels, const std::vector<std::wstring>& keywords)
{
    Pass pass{0, 0, 0, 0};
    double t0 = NowMilliseconds();
    std::vector<CompiledRegex*> compiled;
    for (const std::wstring& k : keywords)
        compiled.push_back(CompileRegex(k.data(), k.size()));
    double t1 = NowMilliseconds();
    // A hit does not end the inner loop, so hits counts pairs of label and expression rather than
    // labels, and the work does not depend on how early a keyword matches.
    for (const std::wstring& label : labels) {
        for (CompiledRegex* regex : compiled) {
            // An expression that did not compile is left out of the search and shows up in neither
            // hits nor gaveUp.
            if (regex == nullptr)
                continue;
            int r = SearchRegex(regex, label.data(), label.size());
            pass.hits += r == 1;
            pass.gaveUp += r == -1;
        }
    }
    // The clock is read before the expressions are freed, so releasing them counts in neither
    // figure.
    double t2 = NowMilliseconds();
    for (CompiledRegex* regex : compiled)
        FreeRegex(regex);
    pass.compileMs = t1 - t0;
    pass.searchMs = t2 - t1;
    return pass;
}

Pass LibraryPass(const std::vector<std::wstring>& labels, const std::vector<std::wstring>& keywords)
{
    Pass pass{0, 0, 0, 0};
    double t0 = NowMilliseconds();
    std::vector<std::wregex> compiled;
    for (const std::wstring& k : keywords) {
        try {
            compiled.emplace_back(k, std::regex_constants::ECMAScript);
        } catch (const std::regex_error&) {
            ++pass.gaveUp;
        }
    }
    double t1 = NowMilliseconds();
    for (const std::wstring& label : labels) {
        for (const std::wregex& regex : compiled)
            pass.hits += std::regex_search(label, regex) ? 1 : 0;
    }
    double t2 = NowMilliseconds();
    pass.compileMs = t1 - t0;
    pass.searchMs = t2 - t1;
    return pass;
}

// The time returned covers compiling, searching and freeing together. The result is what
// SearchRegex returned, or -2 if the pattern did not compile.
double TimeOurs(const std::wstring& pattern, const std::wstring& text, int& result)
{
    double t0 = NowMilliseconds();
    CompiledRegex* regex = CompileRegex(pattern.data(), pattern.size());
    result = regex == nullptr ? -2 : SearchRegex(regex, text.data(), text.size());
    FreeRegex(regex);
    return NowMilliseconds() - t0;
}

// The expression is destroyed at the end of the try block, so its release is timed too, as in
// TimeOurs. A result of -1 means that either construction or the search threw.
double TimeLibrary(const std::wstring& pattern, const std::wstring& text, std::regex_constants::syntax_option_type flags,
                   int& result)
{
    double t0 = NowMilliseconds();
    try {
        std::wregex regex(pattern, flags);
        result = std::regex_search(text, regex) ? 1 : 0;
    } catch (const std::regex_error&) {
        result = -1;
    }
    return NowMilliseconds() - t0;
}

} // namespace

int wmain()
{
    // The fixed seed makes runs of one build comparable. Labels and keywords draw from the same
    // generator in turn, so a change to MakeLabels also changes the keywords.
    std::mt19937 random(2024);
    std::vector<std::wstring> labels = MakeLabels(random);
    std::vector<std::wstring> keywords = MakeKeywords(random);
    // This must stay the product of the sizes MakeLabels and MakeKeywords stop at. It turns
    // milliseconds into nanoseconds per search: 26.2144 ms * 1e6 / 262144 is 100 ns.
    const double searches = 256.0 * 1024.0;

    // The first class builds the \\d \\w \\s tables from the library's traits once per process.
    double first = NowMilliseconds();
    // No expression may be compiled before this one, or the tables would already exist and the
    // time would show nothing. The 5 is the length of the pattern.
    FreeRegex(CompileRegex(L"[a-z]", 5));
    printf("first expression with a class (tables built): %.2f ms\n", NowMilliseconds() - first);

    // Warm up the allocator once.
    OurPass(labels, std::vector<std::wstring>(keywords.begin(), keywords.begin() + 16));

    Pass ours = OurPass(labels, keywords);
    Pass library = LibraryPass(labels, keywords);
    printf("pass of 256 labels x 1024 expressions\n");
    printf("  ours:      compile %8.2f ms  search %8.2f ms  (%6.0f ns/search)  hits %d  gave up %d\n",
           ours.compileMs, ours.searchMs, ours.searchMs * 1e6 / searches, ours.hits, ours.gaveUp);
    printf("  std::wregex: compile %6.2f ms  search %8.2f ms  (%6.0f ns/search)  hits %d\n", library.compileMs,
           library.searchMs, library.searchMs * 1e6 / searches, library.hits);
    printf("  ratio library/ours: search %.1fx, pass %.1fx\n", library.searchMs / ours.searchMs,
           (library.compileMs + library.searchMs) / (ours.compileMs + ours.searchMs));

    // Hit or miss of both engines on the same pairs, leaving out keywords with
    // fullwidth forms, which mingw's library misreads.
    int compared = 0, disagreements = 0;
    for (const std::wstring& k : keywords) {
        bool fullwidth = false;
        // The fullwidth parentheses are U+FF08 and U+FF09, so keywords made from the （%c） shapes
        // are skipped here. The labels keep theirs, since only the keyword is tested.
        for (wchar_t c : k)
            fullwidth = fullwidth || (c >= 0xFF00 && c <= 0xFFEF);
        if (fullwidth)
            continue;
        CompiledRegex* regex = CompileRegex(k.data(), k.size());
        std::wregex expression(k, std::regex_constants::ECMAScript);
        for (const std::wstring& label : labels) {
            int r = regex == nullptr ? -2 : SearchRegex(regex, label.data(), label.size());
            // The library's answer is 0 or 1, so a search of ours that gave up (-1) or a keyword
            // that did not compile (-2) counts as a disagreement as well.
            disagreements += r != (std::regex_search(label, expression) ? 1 : 0);
            ++compared;
        }
        FreeRegex(regex);
    }
    printf("  same answer as std::wregex: %d of %d pairs differ\n", disagreements, compared);

    struct Case {
        const wchar_t* pattern;
        std::wstring text;
    };
    const std::wstring a256(256, L'a');
    // Only the expression with \\1 can match its text. The others ask for a character the text
    // lacks, so a backtracking search has to try every way of sharing out the run before it may
    // report a miss.
    const Case cases[] = {
        {L"(a*)*b", a256},
        {L".*.*.*.*.*.*.*.*x", a256},
        {L"(a|aa)*c", a256},
        {L"(a+)+b", a256},
        {L"(x+x+)+y", std::wstring(256, L'x')},
        {L"(a*)*\\1b", std::wstring(255, L'a') + L"b"},
        // Without a required character the quick rejection cannot help: the full simulation runs.
        {L"(a*)*[bc]", a256},
        {L".*.*.*.*.*.*.*.*[xy]", a256},
        {L"(a|aa)*[cd]", a256},
        {L"(?=(a*)*[bc])", a256},
    };
    printf("pathological expressions, 256-character text (compile + search)\n");
    for (const Case& c : cases) {
        int result = 0;
        double mine = TimeOurs(c.pattern, c.text, result);
        std::string name;
        for (const wchar_t* p = c.pattern; *p; ++p)
            name += static_cast<char>(*p);
        printf("  %-20s ours %9.3f ms (result %2d)", name.c_str(), mine, result);
#if defined(__GLIBCXX__)
        // The plain library search does not end on these; its polynomial mode does.
        int libraryResult = 0;
        // The polynomial flag is an extension of libstdc++, hence the guard. That mode refuses
        // back-references, so the expression with \\1 reports -1 here.
        double theirs = TimeLibrary(c.pattern, c.text,
                                    std::regex_constants::ECMAScript | std::regex_constants::__polynomial,
                                    libraryResult);
        printf("  std::wregex polynomial %9.3f ms (result %2d)  ratio %.1fx", theirs, libraryResult,
               theirs / mine);
#endif
        printf("\n");
    }
    // A file of 1024 huge counted repetitions: the compile cost of a worst pass.
    const wchar_t* const huge[] = {L"[a-z]{4900}", L"(?:ab|cd){2000}", L"a{99999}"};
    for (const wchar_t* pattern : huge) {
        double t0 = NowMilliseconds();
        int gaveUp = 0;
        for (int i = 0; i < 1024; ++i) {
            CompiledRegex* regex = CompileRegex(pattern, wcslen(pattern));
            // The 256 labels are reused four times over the 1024 rounds. Nothing is kept between
            // rounds, so each one pays for a full compile, a search and the release.
            gaveUp += regex != nullptr && SearchRegex(regex, labels[i % 256].data(), labels[i % 256].size()) < 0;
            FreeRegex(regex);
        }
        std::string name;
        for (const wchar_t* p = pattern; *p; ++p)
            name += static_cast<char>(*p);
        printf("  1024 x %-16s compile + one search %9.2f ms (%d gave up)\n", name.c_str(), NowMilliseconds() - t0, gaveUp);
    }
    // The plain library search grows exponentially: a short text already shows it.
    for (int n = 12; n <= 16; n += 2) {
        int result = 0;
        // A run of n characters splits into non-empty pieces in 2^(n-1) ways, 2048 for 12 and
        // 32768 for 16, so two more characters cost about four times as much. Raising the limit of
        // this loop soon makes the bench endless.
        double theirs = TimeLibrary(L"(a*)*b", std::wstring(n, L'a'), std::regex_constants::ECMAScript, result);
        int mineResult = 0;
        double mine = TimeOurs(L"(a*)*b", std::wstring(n, L'a'), mineResult);
        printf("  (a*)*b on %d chars: std::wregex %9.3f ms, ours %7.3f ms\n", n, theirs, mine);
    }
    return 0;
}
