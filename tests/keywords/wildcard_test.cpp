/*
 * Holds WildcardMatch to a slower backtracking matcher and to a table of fixed answers. The table
 * runs both matchers on each row, so the reference is itself checked before the generated cases
 * rely on it. A last test uses a pattern with hundreds of stars to bound the running time.
 */
#include <gtest/gtest.h>

#include <string>

#include "bench/bench_support.h"
#include "keywords/wildcard.h"
#include "support/test_support.h"

namespace {

// The backtracking definition, to hold the fast matcher to; an empty
// pattern matches nothing.
int ReferenceMatch(const wchar_t* text, const wchar_t* pattern)
{
    return pattern[0] ? ReferenceWildcardWalk(text, pattern) : 0;
}

struct WildcardCase {
    const wchar_t* text;
    const wchar_t* pattern;
    int expected;
};

}  // namespace

TEST(WildcardMatch, Table)
{
    // A pattern must cover the whole text, and case counts. In "abcbd" with "a*b?" the star has to
    // take "bc": stopping at the first b would leave "cbd" for a single question mark.
    const WildcardCase cases[] = {
        {L"", L"", 0},
        {L"abc", L"", 0},
        {L"", L"*", 1},
        {L"", L"**", 1},
        {L"", L"?", 0},
        {L"anything（Class）", L"*", 1},
        {L"abc", L"abc", 1},
        {L"abcd", L"abc", 0},
        {L"ab", L"abc", 0},
        {L"ABC", L"abc", 0},
        {L"abc", L"ab*", 1},
        {L"ab", L"ab*", 1},
        {L"ab", L"a*b", 1},
        {L"axxb", L"a*b", 1},
        {L"axxbc", L"a*b", 0},
        {L"abc", L"a?c", 1},
        {L"ac", L"a?c", 0},
        {L"a*c", L"a*c", 1},
        {L"abcbd", L"a*b?", 1},
        {L"mississippi", L"m*iss*ppi", 1},
        {L"mississippi", L"m*iss*ppx", 0},
        {L"無題 - メモ帳（Notepad）", L"*メモ帳（*）", 1},
        {L"無題 - メモ帳（Notepad）", L"*メモ帳", 0},
    };
    for (const WildcardCase& c : cases) {
        EXPECT_EQ(c.expected, WildcardMatch(c.text, c.pattern)) << Utf8(c.text) << " / " << Utf8(c.pattern);
        EXPECT_EQ(c.expected, ReferenceMatch(c.text, c.pattern)) << Utf8(c.text) << " / " << Utf8(c.pattern);
    }
}

TEST(WildcardMatch, AgreesWithTheBacktrackingDefinitionOnGeneratedCases)
{
    // A fixed seed gives the same cases on each run, so a failure can be repeated.
    unsigned seed = 20240611;
    auto next = [&seed](unsigned range) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator of this form repeat after short periods, so they are shifted
        // out before the remainder is taken.
        return (seed >> 8) % range;
    };
    // Two letters keep chance matches frequent. The draws below use 2 and 4, not the array sizes,
    // which also count the terminating NUL.
    const wchar_t textAlphabet[] = L"ab";
    const wchar_t patternAlphabet[] = L"ab*?";
    int hits = 0;
    const int rounds = 200000;
    for (int round = 0; round < rounds; ++round) {
        std::wstring text;
        std::wstring pattern;
        // Lengths run from 0 to 8 for the text and 0 to 7 for the pattern, so empty strings take
        // part.
        const unsigned textLength = next(9);
        const unsigned patternLength = next(8);
        for (unsigned i = 0; i < textLength; ++i) {
            text += textAlphabet[next(2)];
        }
        for (unsigned i = 0; i < patternLength; ++i) {
            pattern += patternAlphabet[next(4)];
        }
        const int expected = ReferenceMatch(text.c_str(), pattern.c_str());
        hits += expected;
        ASSERT_EQ(expected, WildcardMatch(text.c_str(), pattern.c_str())) << Utf8(text) << " / " << Utf8(pattern);
    }
    // Both outcomes are well represented, so the comparison means something.
    EXPECT_GT(hits, rounds / 10);
    EXPECT_LT(hits, rounds * 9 / 10);
}

TEST(WildcardMatch, ManyStarsOnALongTextStayFast)
{
    // The text has no b, so the first call must fail, and plain backtracking would try a huge
    // number of ways to spread 300 letters over 511. Adding one b turns the same pattern into a
    // match.
    const std::wstring text(511, L'a');
    std::wstring pattern;
    for (int i = 0; i < 300; ++i) {
        pattern += L"*a";
    }
    pattern += L"b";
    const DWORD start = GetTickCount();
    EXPECT_EQ(0, WildcardMatch(text.c_str(), pattern.c_str()));
    EXPECT_EQ(1, WildcardMatch((text + L"b").c_str(), pattern.c_str()));
    // The unsigned difference stays right even if the tick count wraps between the two readings.
    EXPECT_LT(GetTickCount() - start, 2000u);
}
