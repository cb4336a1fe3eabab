// Time of one keyword pass over 256 labels with full keyword files (1024
// plain, 1024 wildcard, 1024 regular-expression entries and 1024 program
// patterns, none hitting), against a literal pass that reads every file,
// builds every expression and reads the window's program again for each
// label.
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_reset.h"
#include "app/app_state.h"
#include "system/settings.h"
#include "bench/bench_support.h"
#include "keywords/keyword_files.h"
#include "regex/regex.h"
#include "keywords/matchers.h"

namespace {

// Even, so the label sets that alternate two kinds split into halves of 128.
const int kLabels = 256;

double SecondsSince(double startMilliseconds)
{
    return (NowMilliseconds() - startMilliseconds) / 1000.0;
}

// Fills a format holding two %d with n and with n modulo 97, so the second number repeats while
// the first stays unique: 100 gives 100 and 3. Text beyond 255 characters is cut.
std::wstring Numbered(const wchar_t* format, int n)
{
    wchar_t text[256];
    _snwprintf_s(text, 256, _TRUNCATE, format, n, n % 97);
    return text;
}

// Writes the four full files that the first half of wmain measures. Each line carries its own
// number, so no two lines of a file are equal and no work can be shared between identical entries.
// The formats alternate between two shapes per kind.
void WriteKeywordFiles()
{
    std::wstring plain;
    std::wstring wildcard;
    std::wstring regex;
    std::wstring program;
    for (int i = 0; i < kKeywordEntries; ++i) {
        // Entry 0 is the full path C:\Program Files\App0\app_0.exe, entry 1 the pattern
        // *tool_1_v1*.exe, so both fixed paths and wildcards are covered.
        program += Numbered(i % 2 ? L"*tool_%d_v%d*.exe" : L"C:\\Program Files\\App%d\\app_%d.exe", i) + L"\r\n";
        plain += Numbered(i % 2 ? L"プロジェクト計画書 第%d版 (%d)" : L"Quarterly report %d - draft %d", i) + L"\r\n";
        wildcard += Numbered(i % 2 ? L"*Invoice-%d*（Class%d）" : L"Untitled-%d - ?ditor*%d", i) + L"\r\n";
        // Entry 98 becomes (foo|bar)98 baz[0-9]{1}, since 98 % 97 is 1; entry 1 becomes an
        // anchored line with escaped parentheses.
        regex += Numbered(i % 2 ? L"^Report [0-9]+ - Editor%d \\(%d\\)$" : L"(foo|bar)%d baz[0-9]{%d}", i) + L"\r\n";
    }
    wchar_t path[kPathCapacity];
    KeywordFilePath(KeywordKind::Plain, path, kPathCapacity);
    WriteUtf16File(path, plain);
    KeywordFilePath(KeywordKind::Wildcard, path, kPathCapacity);
    WriteUtf16File(path, wildcard);
    KeywordFilePath(KeywordKind::Regex, path, kPathCapacity);
    WriteUtf16File(path, regex);
    KeywordFilePath(KeywordKind::Program, path, kPathCapacity);
    WriteUtf16File(path, program);
}

// Every label is a window of this program, as a pass asks it.
HWND g_window = nullptr;

// Cycles through four title shapes, each a title followed by a class name in full-width
// parentheses. Label 5 is "Window 5 - Browser（Chrome_WidgetWin_5）".
std::vector<std::wstring> MakeLabels()
{
    const wchar_t* formats[] = {L"ドキュメント %d - メモ帳（Notepad%d）", L"Window %d - Browser（Chrome_WidgetWin_%d）",
                                L"Explorer %d（CabinetWClass%d）", L"Terminal session %d（ConsoleWindowClass%d）"};
    std::vector<std::wstring> labels;
    for (int i = 0; i < kLabels; ++i) {
        labels.push_back(Numbered(formats[i % 4], i));
    }
    return labels;
}

// ----- The literal pass: the runtime's text stream, backtracking wildcard,
// every expression built again for every label.

int LiteralRead(KeywordKind kind, wchar_t* buffer)
{
    wchar_t path[kPathCapacity];
    KeywordFilePath(kind, path, kPathCapacity);
    FILE* file = _wfopen(path, L"r, ccs=UNICODE");
    if (!file) {
        return 0;
    }
    int i = 0;
    while (i < kKeywordEntries) {
        wchar_t* entry = buffer + static_cast<size_t>(i) * kKeywordEntryLength;
        // Reads at most one slot less the terminator, so a longer line would spill into the
        // following slots as further entries.
        if (!fgetws(entry, kKeywordEntryLength, file)) {
            break;
        }
        for (wchar_t* c = entry; *c; c = CharNextW(c)) {
            // Cuts the newline that fgetws keeps. A last line without one is left as it is.
            if (*c == L'\n') {
                *c = L'\0';
                break;
            }
        }
        ++i;
    }
    fclose(file);
    return i;
}

// The program read afresh, as a pass without the per-process memory would.
bool LiteralProgramPath(wchar_t* path, DWORD capacity)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(g_window, &processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) {
        return false;
    }
    const bool read = QueryFullProcessImageNameW(process, 0, path, &capacity) != FALSE;
    CloseHandle(process);
    return read;
}

// Tries the kinds in the order plain, wildcard, regular expression, program and reads the next
// file only when nothing has hit so far. With files that don't hit, each label therefore pays for
// all four. Returns 1 for a hit, 0 for none and -1 when the buffer cannot be allocated; callers
// count only 1.
int LiteralMatch(const wchar_t* label)
{
    wchar_t* buffer = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, kKeywordBufferBytes));
    if (!buffer) {
        return -1;
    }
    const size_t labelLength = wcslen(label);
    int hit = 0;
    int n = LiteralRead(KeywordKind::Plain, buffer);
    for (int i = 0; i < n && !hit; ++i) {
        const wchar_t* keyword = buffer + static_cast<size_t>(i) * kKeywordEntryLength;
        const size_t k = wcslen(keyword);
        // An empty keyword hits nothing, and one longer than the label is skipped before any
        // comparison. For a label of 10 and a keyword of 4 characters the start runs from 0 to 6.
        for (size_t s = 0; k && k <= labelLength && s + k <= labelLength && !hit; ++s) {
            hit = wmemcmp(label + s, keyword, k) == 0;
        }
    }
    if (!hit) {
        n = LiteralRead(KeywordKind::Wildcard, buffer);
        for (int i = 0; i < n && !hit; ++i) {
            const wchar_t* pattern = buffer + static_cast<size_t>(i) * kKeywordEntryLength;
            hit = pattern[0] && ReferenceWildcardWalk(label, pattern);
        }
    }
    if (!hit) {
        n = LiteralRead(KeywordKind::Regex, buffer);
        for (int i = 0; i < n && !hit; ++i) {
            const wchar_t* entry = buffer + static_cast<size_t>(i) * kKeywordEntryLength;
            const size_t length = wcslen(entry);
            // Compiled, searched once and freed for every entry and label, which is the cost the
            // cached pass is measured against. An entry that doesn't compile is passed over.
            CompiledRegex* regex = length ? CompileRegex(entry, length) : nullptr;
            if (regex) {
                hit = SearchRegex(regex, label, labelLength) == 1;
                FreeRegex(regex);
            }
        }
    }
    if (!hit) {
        wchar_t path[1024];
        n = LiteralRead(KeywordKind::Program, buffer);
        for (int i = 0; i < n && !hit; ++i) {
            const wchar_t* pattern = buffer + static_cast<size_t>(i) * kKeywordEntryLength;
            // The process is opened and queried again for each pattern that is not empty, up to
            // 1,024 times for one label. When the path can't be read, the pattern counts as a
            // miss.
            hit = pattern[0] && LiteralProgramPath(path, 1024) && ProgramKeywordMatches(pattern, path);
        }
    }
    HeapFree(GetProcessHeap(), 0, buffer);
    return hit;
}


// Runs one complete pass over the labels and returns its seconds, storing the number of hits in
// the second argument. Setup and teardown of the pass are inside the clock, so a call with a
// single label shows what one window costs by itself. What the passes share lives outside the
// KeywordPass, which is freed here.
double PassSeconds(const std::vector<std::wstring>& labels, int* hits)
{
    const double start = NowMilliseconds();
    KeywordPass* pass = static_cast<KeywordPass*>(HeapAlloc(GetProcessHeap(), 0, sizeof(KeywordPass)));
    BeginKeywordPass(pass);
    *hits = 0;
    for (const std::wstring& label : labels) {
        *hits += MatchKeywordPass(pass, label.c_str(), g_window) == 1;
    }
    // The pass has to be ended before its memory is given back.
    EndKeywordPass(pass);
    HeapFree(GetProcessHeap(), 0, pass);
    return SecondsSince(start);
}

// Replaces one keyword file whole. Empty text leaves a file that holds just the byte-order mark,
// which is how later cases switch a kind off.
void WriteKind(KeywordKind kind, const std::wstring& text)
{
    wchar_t path[kPathCapacity];
    KeywordFilePath(kind, path, kPathCapacity);
    WriteUtf16File(path, text);
}

}  // namespace

int wmain()
{
    ResetAppState();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t folder[kPathCapacity];
    _snwprintf_s(folder, kPathCapacity, _TRUNCATE, L"%lslowpane-keywords-bench-%lu\\", temp, GetCurrentProcessId());
    CreateDirectoryW(folder, nullptr);
    UseProgramFolder(folder, L"bench");
    WriteKeywordFiles();
    const std::vector<std::wstring> labels = MakeLabels();
    // A hidden window of this very process, so the program patterns are tested against the path of
    // the benchmark's own executable.
    g_window = CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

    // Right after a change: every file was just written, so everything is decoded and compiled again.
    int changedHits = 0;
    // Has to be the first pass of the process. Any pass before it would leave a filled cache, and
    // the cost of decoding and compiling would no longer show.
    const double changedSeconds = PassSeconds(labels, &changedHits);
    // From the cache, within two seconds of the write: the files are read
    // again and compared byte for byte, nothing is built.
    int passHits = 0;
    // Starts far above any real time, so the first run replaces it. The smallest of five runs is
    // kept, which filters out interruptions by other work.
    double recentSeconds = 1e9;
    for (int run = 0; run < 5; ++run) {
        const double seconds = PassSeconds(labels, &passHits);
        recentSeconds = seconds < recentSeconds ? seconds : recentSeconds;
    }
    // Later on, size and time tell that a file is unchanged.
    Sleep(2500);
    // Not timed: it takes the last slow comparison, so that the five runs after it measure the
    // settled state.
    PassSeconds(labels, &passHits);
    double passSeconds = 1e9;
    for (int run = 0; run < 5; ++run) {
        const double seconds = PassSeconds(labels, &passHits);
        passSeconds = seconds < passSeconds ? seconds : passSeconds;
    }
    // One window, as automatic pinning tests it: a whole pass of one label.
    const int windows = 2000;
    int windowHits = 0;
    double start = NowMilliseconds();
    for (int i = 0; i < windows; ++i) {
        int hits = 0;
        // The vector is built anew for each window inside the clock, so its allocation is part of
        // the reported time, as are the begin and end of each pass.
        std::vector<std::wstring> one(1, labels[static_cast<size_t>(i) % labels.size()]);
        PassSeconds(one, &hits);
        windowHits += hits;
    }
    // A mean over 2,000 passes, unlike the minimum used above, because a single pass is too short
    // to time well.
    const double windowSeconds = SecondsSince(start) / windows;

    int literalHits = 0;
    start = NowMilliseconds();
    // Runs last among the measurements on the full files, which must still be the ones written at
    // the start for the hit counts to be comparable.
    for (const std::wstring& label : labels) {
        literalHits += LiteralMatch(label.c_str()) == 1;
    }
    const double literalSeconds = SecondsSince(start);

    printf("kinds: plain, wildcard, regular expression, program (each window's program file)\n");
    printf("labels: %d, entries per kind: %d, hits: cached %d, changed %d, one window %d, literal %d\n", kLabels,
           kKeywordEntries, passHits, changedHits, windowHits, literalHits);
    printf("pass from the cache:              %9.3f ms  (target 10 ms)   ratio literal / pass %8.1f\n",
           passSeconds * 1e3, literalSeconds / passSeconds);
    printf("  (files written under 2 s ago:   %9.3f ms, their bytes compared)\n", recentSeconds * 1e3);
    printf("pass right after a change:        %9.3f ms  (target 50 ms)   ratio literal / pass %8.1f\n",
           changedSeconds * 1e3, literalSeconds / changedSeconds);
    // The literal time covers 256 labels, so it is divided by kLabels first to set one label
    // against one window.
    printf("one window against the full set:  %9.3f ms  (target 0.1 ms) ratio literal / window %6.1f\n",
           windowSeconds * 1e3, literalSeconds / kLabels / windowSeconds);
    printf("literal pass (files read and expressions built per label): %.3f s\n", literalSeconds);
    printf("kept keyword set: %zu KiB\n", KeywordCacheBytes() / 1024);

    // The most hostile regular-expression files: each line the worst of its
    // kind, 1024 lines, against 256 labels of 61 characters.
    struct Hostile {
        const char* name;
        std::wstring line;
    };
    // 190 repeats of a five-character class name, 950 characters inside one bracket expression.
    std::wstring digits;
    for (int i = 0; i < 190; ++i) {
        digits += L"[:d:]";
    }
    std::wstring nested;
    // 250 lookaheads, each opened inside the one before and closed after the repeat: 750 + 7 + 250
    // = 1,007 characters on one line.
    for (int i = 0; i < 250; ++i) {
        nested += L"(?=";
    }
    nested += L"a{9000}";
    for (int i = 0; i < 250; ++i) {
        nested += L")";
    }
    // 300 ranges of one and the same character in a single class, repeated 9,000 times.
    std::wstring hiragana = L"[";
    for (int i = 0; i < 300; ++i) {
        hiragana += L"ぁ-ぁ";
    }
    hiragana += L"]{9000}";
    const Hostile hostile[] = {
        {"(?:[^[:d:]x190]?){4950}[xy]", L"(?:[^" + digits + L"]?){4950}[xy]"},
        {"(?:[^[:d:][:punct:]]?){4950}[xy]", L"(?:[^[:d:][:punct:]]?){4950}[xy]"},
        {"(?:[^[:d:][:punct:]]?){600}[xy]", L"(?:[^[:d:][:punct:]]?){600}[xy]"},
        {"(?:(?=)){4999}[xy]", L"(?:(?=)){4999}[xy]"},
        {"(?=x250 a{9000} )x250", nested},
        {"[ぁ-ぁ x300]{9000}", hiragana},
        {"[a-z]{9998}", L"[a-z]{9998}"},
        {"^(a|a?)+\\1$", L"^(a|a?)+\\1$"},
        {"(?:(?:){100000}){100000}", L"(?:(?:){100000}){100000}"},
    };
    std::vector<std::wstring> hostileLabels;
    for (int i = 0; i < kLabels; ++i) {
        // Both shapes are 61 characters long. The run of a ending in b lets expressions such as
        // ^(a|a?)+\1$ advance far before they fail at the last character; the other shape has no
        // ASCII at all.
        hostileLabels.push_back(i % 2 ? std::wstring(60, L'a') + L"b" : std::wstring(61, L'あ'));
    }
    // Empties the two other text kinds so the time belongs to the expressions. The program file
    // keeps its patterns and still takes part in the passes.
    WriteKind(KeywordKind::Plain, L"");
    WriteKind(KeywordKind::Wildcard, L"");
    printf("worst files: 1024 lines of one hostile expression, 256 labels\n");
    double worstFirst = 0, worstCached = 0;
    for (const Hostile& h : hostile) {
        std::wstring file;
        for (int i = 0; i < kKeywordEntries; ++i) {
            file += h.line + L"\r\n";
        }
        WriteKind(KeywordKind::Regex, file);
        int hits = 0;
        // The file was just rewritten, so this pass includes the compile. The next one finds the
        // same file and shows the cached cost, still with the comparison of its bytes.
        const double first = PassSeconds(hostileLabels, &hits);
        const double cached = PassSeconds(hostileLabels, &hits);
        worstFirst = first > worstFirst ? first : worstFirst;
        worstCached = cached > worstCached ? cached : worstCached;
        printf("  %-34s compile + pass %8.1f ms, cached pass %8.1f ms, kept %6zu KiB\n", h.name, first * 1e3,
               cached * 1e3, KeywordCacheBytes() / 1024);
    }

    // Files whose lines differ: every line its own classes (the compile's
    // bound for the whole file), and 900 costly lines before a cheap one that
    // must still pin its windows.
    std::wstring groups;
    // 150 empty groups put into a repeated part, so a search has many captures to carry. The
    // backreference \1 at the end of the line makes them matter.
    for (int g = 0; g < 150; ++g) {
        groups += L"()";
    }
    const wchar_t* hex = L"0123456789abcdef";
    std::wstring manyClasses;
    for (int i = 0; i < kKeywordEntries; ++i) {
        for (int k = 0; k < 100; ++k) {
            manyClasses += std::wstring(L"[\\W\\x") + hex[(i + k) % 16] + hex[k % 16] + L"]";
        }
        manyClasses += L"\r\n";
    }
    std::wstring starving;
    for (int i = 0; i < 900; ++i) {
        // Each of these lines asks for U+0001 or U+0002, which no title holds, so the search has
        // to try everything before it gives up.
        starving += L"(?:" + groups + L".)*[\\u0001\\u0002]\\1\r\n";
    }
    starving += L"Notepad\r\n";
    // 1,020 + 4 + 476 = 1,500 characters on the first line. The short line after it must still be
    // read as an entry of its own.
    std::wstring overLong = std::wstring(1020, L'x') + L"zzz|" + std::wstring(476, L'y') + L"\r\nNotepad\r\n";
    std::vector<std::wstring> titles;
    for (int i = 0; i < kLabels; ++i) {
        // Odd titles hold Notepad and even ones don't, which is where the 128 in the printed line
        // comes from.
        titles.push_back(i % 2 ? L"Untitled " + std::to_wstring(i) + L" - Notepad" + std::wstring(50, L'.')
                               : L"Calculator " + std::to_wstring(i) + std::wstring(58, L'.'));
    }
    struct Varied {
        const char* name;
        const std::wstring* file;
    };
    const Varied varied[] = {
        {"1024 lines of 100 classes each", &manyClasses},
        {"900 costly lines, then Notepad", &starving},
        {"a 1,500-character line, then Notepad", &overLong},
    };
    for (const Varied& v : varied) {
        WriteKind(KeywordKind::Regex, *v.file);
        int hits = 0;
        const double first = PassSeconds(titles, &hits);
        const double cached = PassSeconds(titles, &hits);
        // Goes on from the maxima of the hostile files, so the summary below covers both groups.
        worstFirst = first > worstFirst ? first : worstFirst;
        worstCached = cached > worstCached ? cached : worstCached;
        printf("  %-34s compile + pass %8.1f ms, cached pass %8.1f ms, hits %3d of %d titles (%d hold Notepad)\n",
               v.name, first * 1e3, cached * 1e3, hits, kLabels, kLabels / 2);
    }
    printf("worst file: compile + pass %.1f ms, cached pass %.1f ms (bound 1000 ms natively, 2000 ms under Wine)\n",
           worstFirst * 1e3, worstCached * 1e3);

    // Fair passes through the real pass: a line that is not costly answers
    // every window whatever the lines before it cost; no pass after the
    // first is slow, whatever the file.
    std::vector<std::wstring> notepadTitles;
    for (int i = 0; i < 114; ++i) {
        notepadTitles.push_back(NotepadTitle(i));
    }
    std::vector<std::wstring> everyday;
    std::vector<std::wstring> titles380;
    for (int i = 0; i < kLabels; ++i) {
        everyday.push_back(EverydayTitle(i));
        std::wstring long380;
        // Repeats the piece until it reaches 380 characters; the cut afterwards makes every title
        // exactly that long.
        while (long380.size() < 380) {
            long380 += L"Untitled " + std::to_wstring(i) + L" - Notepad ";
        }
        titles380.push_back(long380.substr(0, 380));
    }
    std::wstring capturesLine = L"(?:" + groups + L".)*[\\u0001\\u0002]\\1";
    // The class excludes both whitespace and everything else, so it matches no character. The 253
    // empty lookaheads behind it bring the line to 8 + 1,012 = 1,020 characters without ever being
    // reached by a match.
    std::wstring memoLine = L"^[^\\s\\S]";
    for (int i = 0; i < 253; ++i) {
        memoLine += L"(?=)";
    }
    std::vector<std::wstring> ordinaryLines, neverLines, costlyLines, costlyThenFromStart, memoLines;
    // Builds the files side by side. The condition i + 1 < kKeywordEntries holds for all lines but
    // the last, which gets the expression that hits, so it is answered only after 1,023 others.
    for (int i = 0; i < kKeywordEntries; ++i) {
        ordinaryLines.push_back(OrdinaryRegexLine(i));
        neverLines.push_back(i + 1 < kKeywordEntries ? L"[^\\s\\S]" : NotepadOrWordpadLast());
        costlyLines.push_back(i + 1 < kKeywordEntries ? capturesLine : NotepadOrWordpadLast());
        costlyThenFromStart.push_back(i + 1 < kKeywordEntries ? capturesLine : NotepadOrWordpadFromStartLast());
        memoLines.push_back(memoLine);
    }
    // Drops the last ordinary line before adding the hitting one, which keeps the file at exactly
    // kKeywordEntries lines.
    std::vector<std::wstring> ordinaryThenLast(ordinaryLines.begin(), ordinaryLines.end() - 1);
    ordinaryThenLast.push_back(NotepadOrWordpadLast());
    struct Fair {
        const char* name;
        const std::vector<std::wstring>* lines;
        const std::vector<std::wstring>* labels;
    };
    const Fair fair[] = {
        {"1023 ordinary, then (Notepad|Wordpad)", &ordinaryThenLast, &notepadTitles},
        {"1023 x [^\\s\\S], then the same", &neverLines, &notepadTitles},
        {"1023 x 150 groups and \\1, then the same", &costlyLines, &notepadTitles},
        {"1023 x 150 groups and \\1, then ^.*(Notepad|Wordpad)", &costlyThenFromStart, &notepadTitles},
        {"1024 ordinary lines, everyday titles", &ordinaryLines, &everyday},
        {"1024 x ^[^\\s\\S](?=)x253, 380 characters", &memoLines, &titles380},
    };
    printf("fair passes (bounds: first 1000 ms natively, 2000 ms under Wine; later 50 ms / 100 ms)\n");
    double worstFairFirst = 0, worstFairLater = 0;
    bool fairHits = true;
    for (const Fair& f : fair) {
        std::wstring text;
        std::vector<CompiledRegex*> alone;
        for (const std::wstring& line : *f.lines) {
            text += line + L"\r\n";
            // The result is null for a line that doesn't compile. The search loop below checks for
            // that.
            alone.push_back(CompileRegex(line.data(), line.size()));
        }
        // What each line alone answers, with a whole search's budget.
        int expected = 0;
        // Counts labels, not matching lines: the first line that hits ends the search for that
        // label, as a pass also counts a label once.
        for (const std::wstring& label : *f.labels) {
            for (CompiledRegex* regex : alone) {
                if (regex && SearchRegex(regex, label.data(), label.size()) == 1) {
                    ++expected;
                    break;
                }
            }
        }
        for (CompiledRegex* regex : alone) {
            FreeRegex(regex);
        }
        // Written only after the expected count is known, so the first pass follows directly on
        // the change of the file.
        WriteKind(KeywordKind::Regex, text);
        int hits = 0;
        const double first = PassSeconds(*f.labels, &hits);
        double later = 1e9;
        for (int run = 0; run < 3; ++run) {
            // Keeps the fastest of three passes. The hits are overwritten by each, so the count
            // compared below is that of the last one.
            later = std::min(later, PassSeconds(*f.labels, &hits));
        }
        worstFairFirst = std::max(worstFairFirst, first);
        worstFairLater = std::max(worstFairLater, later);
        // One case that differs makes this false for good, and with it the exit code.
        fairHits = fairHits && hits == expected;
        printf("  %-44s hits %3d of %3d expected  first %7.1f ms  later %6.1f ms\n", f.name, hits, expected,
               first * 1e3, later * 1e3);
    }
    // The times are in seconds here, so dividing by 2.0 and by 0.1 gives the ratios to 2,000 ms
    // and 100 ms.
    printf("fair passes: worst first %.1f ms (ratio to 2000 ms %.2f), worst later %.1f ms (ratio to 100 ms %.2f), "
           "hits %s\n",
           worstFairFirst * 1e3, worstFairFirst / 2.0, worstFairLater * 1e3, worstFairLater / 0.1,
           fairHits ? "as expected" : "SHORT");

    wchar_t path[kPathCapacity];
    const KeywordKind kinds[] = {KeywordKind::Plain, KeywordKind::Wildcard, KeywordKind::Regex};
    for (KeywordKind kind : kinds) {
        KeywordFilePath(kind, path, kPathCapacity);
        DeleteFileW(path);
    }
    RemoveDirectoryW(System().ProgramDirectory);
    // The exit code judges hits only: the cached and the changed pass must agree with the literal
    // one and the fair cases with their expected counts. Times beyond the printed targets don't
    // make the run fail.
    return passHits == literalHits && changedHits == literalHits && fairHits ? 0 : 1;
}
