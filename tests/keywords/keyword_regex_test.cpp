/*
 * Checks a regular-expression engine for window-label keywords against two references: tables of
 * known answers, and std::wregex as a second opinion. Table rows go through Search, which turns a
 * refused pattern into kInvalid, so one integer carries the validity, the hit or miss, and the
 * give-up. The generated tests join fragments from kPieces with a seeded generator, and
 * ExpectLibraryAnswers compares validity first and then the results on random texts. The remaining
 * tests hold the engine to limits: elapsed time, stack depth, budget units, program size and
 * scratch memory. Where a test calls CompileRegex itself, the result has to go back through
 * FreeRegex.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <regex>
#include <string>

#include "regex/regex.h"
#include "regex/regex_classes.h"
#include "support/test_support.h"

namespace {

// Lies outside SearchRegex's own results of 1, 0 and -1, so a refused pattern cannot be taken for
// a miss or a give-up.
constexpr int kInvalid = -2;

// Compile, search once, free: 1, 0, -1 as SearchRegex, or kInvalid.
int Search(const std::wstring& pattern, const std::wstring& text)
{
    CompiledRegex* regex = CompileRegex(pattern.data(), pattern.size());
    if (regex == nullptr)
        return kInvalid;
    int result = SearchRegex(regex, text.data(), text.size());
    FreeRegex(regex);
    return result;
}

// The constructor throws regex_error for a malformed pattern, so building the object is the whole
// check and nothing is searched.
bool LibraryAccepts(const std::wstring& pattern)
{
    try {
        std::wregex expression(pattern, std::regex_constants::ECMAScript);
        return true;
    } catch (const std::regex_error&) {
        return false;
    }
}

// The flag is tested twice, against the library and against the engine, so a row is right only if
// both agree with it.
struct ValidityCase {
    const wchar_t* pattern;
    bool valid;
};

// Many rows sit just on either side of a rule. A back-reference needs its group closed before it,
// so "(a)\\1" is valid while "\\1(a)" and "(a\\1)" are not. A collating element may start a range,
// as in "[[.a.]-c]", but an equivalence class may not. Patterns are measured with wcslen, so a row
// cannot hold a null character.
const ValidityCase kValidityCases[] = {
    {L"[abc", false},      {L"[", false},          {L"[]", true},            {L"[^]", true},
    {L"(ab", false},       {L"ab)", false},        {L"()", true},            {L"*a", false},
    {L"?", false},         {L"+", false},          {L"a**", true},           {L"a*?", true},
    {L"{", false},         {L"a{", false},         {L"a{2", false},          {L"a{,2}", false},
    {L"a{2,1}", false},    {L"a{2,}", true},       {L"a{1,3}", true},        {L"a{x}", false},
    {L"}", true},          {L"]", true},           {L"\\", false},           {L"ab\\", false},
    {L"\\\\", true},       {L"[a-z]", true},       {L"[z-a]", false},        {L"[ぁ-ん]", true},
    {L"[\\w-z]", false},   {L"[a-\\d]", false},    {L"[-a]", true},          {L"[a-]", true},
    {L"[[:alpha:]]", true}, {L"[[:nope:]]", false}, {L"(?:a)", true},        {L"(?=a)", true},
    {L"(?!a)", true},      {L"(?<a)", false},      {L"(?", false},           {L"(?=a)*", false},
    {L"^*", false},        {L"\\b+", false},       {L"(a)\\1", true},        {L"\\1(a)", false},
    {L"(a\\1)", false},    {L"\\x41", true},       {L"\\x4", false},         {L"\\u3042", true},
    {L"\\u304", false},    {L"\\c", false},        {L"a|", true},            {L"|", true},
    {L"\\d\\w\\s\\D\\W\\S", true}, {L"[\\B]", false},
    {L"[[.a.]]", true},    {L"[[=a=]]", true},     {L"[[.a.]-c]", true},     {L"[[=a=]-c]", false},
    {L"[[.space.]]", true}, {L"[[.].]]", false},   {L"[[=ab=]]", false},     {L"[[..]]", false},
};

TEST(KeywordRegex, ValidityFollowsTheLibrary)
{
    for (const ValidityCase& c : kValidityCases) {
        // Many rows share one test, so the pattern is attached to failure messages raised in this
        // pass of the loop.
        SCOPED_TRACE(Utf8(c.pattern));
        // Checking the library as well shows whether a failure comes from the table or from the
        // engine.
        EXPECT_EQ(c.valid, LibraryAccepts(c.pattern));
        CompiledRegex* regex = CompileRegex(c.pattern, wcslen(c.pattern));
        EXPECT_EQ(c.valid, regex != nullptr);
        // Reached for refused patterns too, where regex is null, so this loop relies on FreeRegex
        // accepting a null pointer.
        FreeRegex(regex);
    }
}

// The expected value is compared with the result of Search, so kInvalid can stand here as well as
// 1 and 0.
struct SearchCase {
    const wchar_t* pattern;
    const wchar_t* text;
    int expected;
};

// This table is also run through std::regex_search further down, so a new row must hold for the
// library too. Two worked rows: "[--a]" is the range from '-' (0x2D) to 'a' (0x61), which takes
// '0' (0x30) but not '+' (0x2B). "(?=(a+))a*b\\1" on "baaabac" fails from index 1 and 2, where the
// group holds "aaa" and "aa", and hits from index 3, where it holds "a" and one 'a' follows the
// 'b'.
const SearchCase kSearchCases[] = {
    // Case-sensitive, anywhere in the label.
    {L"notepad", L"Untitled - Notepad（Notepad）", 0},
    {L"Notepad", L"Untitled - Notepad（Notepad）", 1},
    // Anchors only at the label's ends.
    {L"^Untitled", L"Untitled - Notepad", 1},
    {L"^Notepad", L"Untitled - Notepad", 0},
    {L"Notepad$", L"Untitled - Notepad", 1},
    {L"Untitled$", L"Untitled - Notepad", 0},
    {L"^$", L"", 1},
    {L"^a$", L"a\nb", 0},
    {L"^b", L"a\nb", 0},
    // Japanese text and ranges.
    {L"メモ帳", L"無題 - メモ帳（Notepad）", 1},
    {L"^[ぁ-ん]+$", L"ひらがな", 1},
    {L"^[ぁ-ん]+$", L"ひらカナ", 0},
    {L"[ァ-ヶ]{2}", L"無題 - メモ帳", 1},
    {L"[A-Za-z]+$", L"無題 - Notepad", 1},
    // Classes.
    {L"[abc]", L"xyz", 0},
    {L"[^abc]", L"abc", 0},
    {L"[^abc]", L"abcd", 1},
    {L"[]", L"anything", 0},
    {L"[^]", L"\n", 1},
    {L"[a-]", L"-", 1},
    {L"[--a]", L"0", 1},
    {L"[--a]", L"+", 0},
    {L"[a-c-e]", L"d", 0},
    {L"[a-c-e]", L"-", 1},
    {L"[-\\d]", L"5", 1},
    {L"[\\b]", L"\b", 1},
    {L"[\\]]", L"]", 1},
    {L"[\\d]", L"x7", 1},
    {L"[[:digit:]]", L"x7", 1},
    {L"[[:upper:]]", L"abc", 0},
    {L"\\d+", L"version 12", 1},
    {L"\\D", L"123", 0},
    {L"\\w", L"---", 0},
    {L"\\s", L"a b", 1},
    {L"\\S", L" \t", 0},
    {L"\\bcat\\b", L"a cat.", 1},
    {L"\\bcat\\b", L"concatenate", 0},
    {L"\\Bcat\\B", L"concatenate", 1},
    // Escapes.
    {L"\\x41\\u3042", L"Aあ", 1},
    {L"\\t", L"a\tb", 1},
    {L"\\.", L"abc", 0},
    {L"a\\*", L"a*", 1},
    {L"\\(1\\)", L"(1)", 1},
    {L"]}", L"]}", 1},
    // '.' stops at line terminators.
    {L"a.b", L"axb", 1},
    {L"a.b", L"a\nb", 0},
    {L"a.b", L"a\rb", 0},
    {L"a.b", L"a\u2028b", 0},
    {L"a.b", L"a\u2029b", 0},
    {L"a.b", L"aあb", 1},
    // Alternation and groups.
    {L"cat|dog", L"hotdog", 1},
    {L"cat|dog", L"bird", 0},
    {L"^(cat|dog)$", L"cats", 0},
    {L"a(?:b|c)d", L"acd", 1},
    {L"a|", L"zzz", 1},
    // Quantifiers.
    {L"ab*c", L"ac", 1},
    {L"ab+c", L"ac", 0},
    {L"ab?c", L"abbc", 0},
    {L"^a{3}$", L"aaa", 1},
    {L"^a{3}$", L"aaaa", 0},
    {L"^a{2,3}$", L"aaaa", 0},
    {L"^a{2,3}$", L"aa", 1},
    {L"^a{2,}$", L"aaaaaaa", 1},
    {L"^a{2,}$", L"a", 0},
    {L"^a{0}b$", L"b", 1},
    {L"a+?b", L"aaab", 1},
    {L"^(ab){2}$", L"abab", 1},
    // Lookaheads.
    {L"Note(?=pad)", L"Notebook Notepad", 1},
    {L"Note(?=pad)", L"Notebook", 0},
    {L"Note(?!pad)", L"Notepad", 0},
    {L"Note(?!pad)", L"Notepad Notebook", 1},
    {L"^(?=.*メモ)(?=.*Note).*$", L"メモ帳（Notepad）", 1},
    {L"^(?!.*Chrome)", L"Google Chrome", 0},
    // Back-references.
    {L"(a+)b\\1", L"aabaa", 1},
    {L"^(a+)b\\1$", L"aaba", 0},
    {L"(\\w)\\1", L"hello", 1},
    {L"(\\w)\\1", L"helo", 0},
    {L"(ab|cd)x\\1", L"cdxcd", 1},
    {L"(ab|cd)x\\1", L"cdxab", 0},
    {L"(?=(a+))a*b\\1", L"baaabac", 1},
    {L"(あ)\\1", L"ああ", 1},
};

// Expected values here are 0 or 1, so a refused pattern (-2) or a give-up (-1) fails the row just
// as a wrong answer does.
TEST(KeywordRegex, SearchGivesTheGrammarsAnswer)
{
    for (const SearchCase& c : kSearchCases) {
        SCOPED_TRACE(Utf8(c.pattern) + " in " + Utf8(c.text));
        EXPECT_EQ(c.expected, Search(c.pattern, c.text));
    }
}

// Where mingw's std::wregex departs from the grammar, the grammar's answer holds.
const SearchCase kLibraryDifferences[] = {
    {L"\\cJ", L"a\nb", 1},              // the library reads "\cJ" as 'J'
    {L"(a)|b\\1", L"b", 1},              // a group that took no part matches the empty text
    {L"pad（", L"Notepad（Notepad）", 1},  // the library reads '（' as '('
    {L"[A-Za-z]+$", L"無題 - Notepad", 1},
    {L"[（]", L"(", 0},
    {L"a）", L"a）", 1},
    {L"^[＊]＋$", L"＊＋", 1},
    {L"^(?:(a)|b)+\\1$", L"ab", 1},       // each iteration starts with its groups unset
    {L"a(?!^)", L"a", 1},                  // the library's lookahead takes its start for the text's start
    {L"(?=\\bb)", L"ab", 0},
    {L"a(?=\\B)", L"a", 0},
};

// Inside the library's lookaheads '^', \b and \B see the lookahead's start as the text's start.
bool LibraryMisreadsLookahead(const std::wstring& pattern)
{
    // npos is the largest size_t, so the minimum is the earliest lookahead of either kind, and
    // npos remains only when neither occurs.
    size_t look = std::min(pattern.find(L"(?="), pattern.find(L"(?!"));
    if (look == std::wstring::npos)
        return false;
    // The last occurrence is enough: if it does not come after the first lookahead, no earlier one
    // does. "a(?!^)" has its lookahead at 1 and '^' at 4, so it counts; "^(?=a)" has '^' at 0 and
    // does not. The test is purely textual, so the '^' of a negated class after a lookahead, as in
    // "(?=a)[^a]", counts too and that pattern is left out of the comparison.
    for (const wchar_t* assertion : {L"^", L"\\b", L"\\B"}) {
        size_t last = pattern.rfind(assertion);
        if (last != std::wstring::npos && last > look)
            return true;
    }
    return false;
}

TEST(KeywordRegex, LibraryQuirksGiveWayToTheGrammar)
{
    for (const SearchCase& c : kLibraryDifferences) {
        SCOPED_TRACE(Utf8(c.pattern) + " in " + Utf8(c.text));
        EXPECT_EQ(c.expected, Search(c.pattern, c.text));
    }
    // ん (U+3093) lies above ぁ (U+3041), so the range runs backwards and has to be refused, as
    // "[z-a]" is.
    EXPECT_EQ(kInvalid, Search(L"[ん-ぁ]", L"あ"));
    // The full-width parenthesis is an ordinary character; the class opened after it and left
    // unclosed makes the pattern invalid.
    EXPECT_EQ(kInvalid, Search(L"（[", L"（"));
}

// A collating element or an equivalence class is the one character the
// library names by it, a letter by itself; an equivalence class does not
// stand for the other case of its letter.
const SearchCase kCollatingCases[] = {
    {L"[[.a.]]", L"a", 1},         {L"[[.a.]]", L"b", 0},        {L"[[=a=]]", L"xay", 1},
    {L"[[=a=]]", L"A", 0},         {L"[[.a.]-c]", L"b", 1},      {L"[[.a.]-c]", L"d", 0},
    {L"[^[=x=]]", L"x", 0},        {L"[^[=x=]]", L"y", 1},       {L"[[.space.]]", L"a b", 1},
    {L"[[.N.]]otepad", L"Untitled - Notepad", 1},                {L"[[.あ.]]", L"あ", kInvalid},
};

// The row for あ expects kInvalid, so a refused name is a checked answer here. In "[[.a.]-c]" the
// element is the low end of a range, which is why "b" hits and "d" does not.
TEST(KeywordRegex, ACollatingElementOfOneCharacterIsThatCharacter)
{
    for (const SearchCase& c : kCollatingCases) {
        SCOPED_TRACE(Utf8(c.pattern) + " in " + Utf8(c.text));
        EXPECT_EQ(c.expected, Search(c.pattern, c.text));
    }
}

// A range whose high end lies outside ASCII is an ordinary range, whatever
// its low end.
const SearchCase kWideRangeCases[] = {
    {L"[r-あ]", L"s", 1},
    {L"[r-あ]", L"q", 0},
    {L"[\\u3041-ゖ]+", L"ひらがな", 1},
    {L"^[\\u3041-ゖ]+$", L"ひらカナ", 0},
    {L"[~-ÿ]", L"é", 1},
    {L"[~-ÿ]", L"}", 0},
    {L"[\\x72-\\u3042]", L"z", 1},
    {L"[z-\\u00ff]", L"\u00e9", 1},
};

// Takes the library's mask for a class name, asks for the engine's table for that mask, and
// compares the two character by character up to kRegexCharacters. The lookup ignores the case of
// names, so "W" and "ALPHA" stand for the same classes as "w" and "alpha".
TEST(KeywordRegex, ClassTablesBuiltAtStartAreTheLibrarysClasses)
{
    const wchar_t* names[] = {L"alnum", L"alpha", L"blank", L"cntrl", L"digit", L"graph", L"lower", L"print",
                              L"punct", L"space", L"upper", L"xdigit", L"d", L"s", L"w", L"W", L"ALPHA"};
    std::regex_traits<wchar_t> traits;
    for (const wchar_t* name : names) {
        SCOPED_TRACE(Utf8(name));
        // The last argument keeps case-insensitive matching off; with it on, the library may widen
        // "lower" and "upper" to letters of both cases.
        const RegexMask mask = traits.lookup_classname(name, name + wcslen(name), false);
        const uint32_t* table = RegexTraitTable(mask);
        int differences = 0;
        for (unsigned c = 0; c < kRegexCharacters; ++c) {
            // A table is a bit set in 32-bit words: the high bits of c choose the word, the low
            // five the bit. For 'a' (97) that is word 3, bit 1.
            const bool member = (table[c >> 5] >> (c & 31)) & 1;
            // Differences are counted and checked once after the loop, so a wrong table gives one
            // failure instead of one for each character.
            differences += member != traits.isctype(static_cast<wchar_t>(c), mask) ? 1 : 0;
        }
        EXPECT_EQ(0, differences);
    }
    for (wchar_t letter : {L'd', L'w', L's'}) {
        // The range passed to the lookup ends at name + 1, which leaves the terminator out of the
        // class name.
        const wchar_t name[] = {letter, 0};
        // This compares the table pointers, not their contents: an escape such as \d has to share
        // the table of its class instead of owning an equal copy.
        EXPECT_EQ(RegexTraitTable(traits.lookup_classname(name, name + 1, false)), RegexEscapeTable(letter));
    }
}

TEST(KeywordRegex, RangesWithAWideHighEndAreKept)
{
    for (const SearchCase& c : kWideRangeCases) {
        SCOPED_TRACE(Utf8(c.pattern) + " in " + Utf8(c.text));
        EXPECT_EQ(c.expected, Search(c.pattern, c.text));
    }
}

TEST(KeywordRegex, SearchAgreesWithLibraryOnSimpleCases)
{
    // The library's own search on the same table, where it is safe (short texts).
    for (const SearchCase& c : kSearchCases) {
        std::wstring pattern = c.pattern;
        std::wstring text = c.text;
        SCOPED_TRACE(Utf8(c.pattern) + " in " + Utf8(c.text));
        // No handler surrounds this, so a row the library refuses would end the test with an
        // exception; invalid patterns belong in kValidityCases.
        std::wregex expression(pattern, std::regex_constants::ECMAScript);
        EXPECT_EQ(c.expected, std::regex_search(text, expression) ? 1 : 0);
    }
}

// One compiled expression serves several texts, so a search must leave nothing behind in it that
// could change the next answer.
TEST(KeywordRegex, CompiledExpressionCanBeSearchedRepeatedly)
{
    // Combines a lookahead, a group and an optional back-reference. The text "メモ" alone misses,
    // because the second branch also needs 帳.
    const std::wstring pattern = L"(?=x)x|メモ(帳)\\1?";
    CompiledRegex* regex = CompileRegex(pattern.data(), pattern.size());
    ASSERT_NE(nullptr, regex);
    const wchar_t* texts[] = {L"無題 - メモ帳", L"abc", L"x", L"", L"メモ"};
    const int expected[] = {1, 0, 1, 0, 0};
    // Hits and misses follow one another in each round, so a capture or position left over from a
    // hit would show in a later answer.
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(expected[i], SearchRegex(regex, texts[i], wcslen(texts[i])));
    }
    FreeRegex(regex);
}

// Looks at the last character alone, so a literal '}' counts as a quantifier as well. That errs
// towards leaving out a few harmless combinations. The empty check comes first because back() on
// an empty string is undefined.
bool EndsInQuantifier(const std::wstring& s)
{
    return !s.empty() && (s.back() == L'*' || s.back() == L'+' || s.back() == L'?' || s.back() == L'}');
}

// Quantifiers are never stacked ("a*+"): the library's own search would take
// minutes on them even for these short texts.
std::wstring RandomPieces(std::mt19937& random, const std::vector<std::wstring>& pieces, int most)
{
    std::wstring out;
    // Gives 0 to most pieces inclusive, so the empty pattern is generated as well.
    int count = static_cast<int>(random() % (most + 1));
    for (int i = 0; i < count; ++i) {
        const std::wstring* piece = &pieces[random() % pieces.size()];
        // Draws again while the join would put one quantifier on another: after "a*", "+" and
        // "{2}" are rejected and "b" is taken. The list needs at least one piece that neither ends
        // in a quantifier nor begins with '{', or this loop would not end.
        while (EndsInQuantifier(out) && (EndsInQuantifier(*piece) || (*piece)[0] == L'{'))
            piece = &pieces[random() % pieces.size()];
        out += *piece;
    }
    return out;
}

// Counts raw characters and ignores escapes and classes, which suffices because kPieces has no
// parenthesis inside either. The check inside the loop is needed for strings like ")(", whose sum
// is zero although the first parenthesis closes nothing.
bool ParenthesesBalance(const std::wstring& s)
{
    int depth = 0;
    for (wchar_t c : s) {
        depth += c == L'(' ? 1 : c == L')' ? -1 : 0;
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

std::wstring RandomText(std::mt19937& random)
{
    // Besides letters it holds line terminators, which '.' must not take, and wide and accented
    // characters, where \w, \s and \d are most likely to part from the library.
    const wchar_t alphabet[] = L"abc1 あ_.\n\u3000１é\tA\u2028";
    std::wstring text;
    int length = static_cast<int>(random() % 10);
    // The - 1 keeps the array's terminating null out of the draw.
    for (int i = 0; i < length; ++i)
        text += alphabet[random() % (sizeof(alphabet) / sizeof(alphabet[0]) - 1)];
    return text;
}

// Without these counts a generator that produced little but invalid patterns would pass while
// comparing nothing; the callers set lower limits on them.
struct Agreement {
    int compared = 0;
    int invalid = 0;
    int gaveUp = 0;
};

// Same validity as the library, and on six random texts the same hit or miss.
void ExpectLibraryAnswers(const std::wstring& pattern, std::mt19937& random, Agreement& tally)
{
    // Declared outside the try block so that it is still there for the searches. After a throw it
    // is not used, as the function returns first.
    std::wregex expression;
    bool valid = true;
    try {
        expression.assign(pattern, std::regex_constants::ECMAScript);
    } catch (const std::regex_error&) {
        valid = false;
    }
    CompiledRegex* regex = CompileRegex(pattern.data(), pattern.size());
    // A fatal failure leaves this function, and the calling loops then stop on HasFatalFailure. A
    // differing search result below is non-fatal, so further texts are still tried.
    ASSERT_EQ(valid, regex != nullptr) << Utf8(pattern);
    if (!valid) {
        // The assertion above has shown that regex is null here, so there is nothing to free.
        ++tally.invalid;
        return;
    }
    // The lookahead check depends on the pattern alone, so six texts are tried or none. Without it
    // the library's own misreading would be reported as an engine failure. Validity has been
    // compared in either case.
    for (int t = 0; t < 6 && !LibraryMisreadsLookahead(pattern); ++t) {
        std::wstring text = RandomText(random);
        int expected = std::regex_search(text, expression) ? 1 : 0;
        int actual = SearchRegex(regex, text.data(), text.size());
        // A give-up is no answer, so it is counted instead of compared; both callers then require
        // that count to be zero.
        if (actual == -1) {
            ++tally.gaveUp;
            continue;
        }
        EXPECT_EQ(expected, actual) << Utf8(pattern) << " in \"" << Utf8(text) << "\"";
        ++tally.compared;
    }
    FreeRegex(regex);
}

// Many pieces make sense only beside others, such as "(", "*" or "{2}", so joining them at random
// gives invalid patterns as well as valid ones. The back-reference test sorts this list by looking
// for parenthesis characters, so a piece with an escaped parenthesis would be sorted wrongly.
const std::vector<std::wstring> kPieces = {
    L"a", L"b", L"c", L"あ", L".", L"|", L"(", L")", L"(?:", L"(?=", L"(?!", L"*", L"+", L"?", L"*?", L"+?",
    L"??", L"{2}", L"{0,1}", L"{1,}", L"{1,2}", L"[ab]", L"[^a]", L"[a-c]", L"[ぁ-ん]", L"^", L"$", L"\\b",
    L"\\B", L"\\d", L"\\w", L"\\s", L"\\W", L"[\\d_]", L"]", L"}", L"\\.", L" ", L"(a*)", L"(a|b)",
    L"(?:a|)", L"[^]", L"[]", L"\\n", L"(?:.)*", L"a{0,3}?", L"[[:alpha:]]", L"[[:space:]]", L"[^\\w]", L"[\\S]", L"\\D", L"\\S", L"é", L"[à-ÿ]", L"\\u3000",
};

TEST(KeywordRegex, SearchAgreesWithLibraryOnGeneratedExpressions)
{
    // With a constant seed a failing pattern comes up again on the next run. Patterns and texts
    // draw from the same generator, so changing kPieces or a count shifts the cases that follow.
    std::mt19937 random(12345);
    Agreement tally;
    for (int round = 0; round < 20000 && !HasFatalFailure(); ++round)
        ExpectLibraryAnswers(RandomPieces(random, kPieces, 8), random, tally);
    // 20000 rounds of six texts allow at most 120000 comparisons. These two limits catch a change
    // to the generator that leaves too few valid or too few invalid patterns.
    EXPECT_GT(tally.compared, 30000);
    EXPECT_GT(tally.invalid, 2000);
    EXPECT_EQ(0, tally.gaveUp);
}

// Back-references to a group that always takes part (the library and the
// grammar part ways on groups that took no part).
TEST(KeywordRegex, BackReferencesAgreeWithLibraryOnGeneratedExpressions)
{
    // Pieces allowed around the group: none with a parenthesis, which could shift the number \1
    // refers to, and no bare "|", which would let a match pass the group by.
    std::vector<std::wstring> outside;
    for (const std::wstring& piece : kPieces) {
        if (piece != L"|" && piece.find(L'(') == std::wstring::npos && piece.find(L')') == std::wstring::npos)
            outside.push_back(piece);
    }
    // This can also land in front of the group, where the back-reference is invalid; such a
    // pattern tests that both sides refuse it.
    outside.push_back(L"\\1");
    std::mt19937 random(777);
    Agreement tally;
    for (int round = 0; round < 6000 && !HasFatalFailure(); ++round) {
        // The contents may hold alternatives and groups of their own. \1 still means the outer
        // group, as groups are numbered by their opening parenthesis.
        std::wstring group = RandomPieces(random, kPieces, 4);
        std::wstring after = RandomPieces(random, outside, 3);
        // An unbalanced group could close the added parentheses early. A quantifier right after
        // the group, as in "(a)?\\1", could let it take no part at all.
        if (!ParenthesesBalance(group) ||
            (!after.empty() && (after[0] == L'*' || after[0] == L'+' || after[0] == L'?' || after[0] == L'{')))
            continue;
        // Puts up to two pieces, the group, up to three pieces, \1 and up to two more in a row,
        // for example "^(ab|c).\\1$".
        ExpectLibraryAnswers(RandomPieces(random, outside, 2) + L"(" + group + L")" + after + L"\\1" +
                                 RandomPieces(random, outside, 2),
                             random, tally);
    }
    EXPECT_GT(tally.compared, 3000);
    EXPECT_EQ(0, tally.gaveUp);
}

// The text is an owned string because rows build it at run time. mayGiveUp lets -1 pass in place
// of the expected value; another result is still compared.
struct SlowCase {
    const wchar_t* pattern;
    std::wstring text;
    int expected; // -1 allowed as "gave up" only where stated
    bool mayGiveUp;
};

// A plain backtracking search tries exponentially many ways to split a run of 'a' among nested
// quantifiers, so such an engine would overrun the time limit here.
TEST(KeywordRegex, PathologicalExpressionsFinishQuickly)
{
    const std::wstring a256(256, L'a');
    const std::wstring a255x = std::wstring(255, L'a') + L"x";
    // In "^(a?){128}a{128}$" on 256 letters each optional 'a' has to be taken, since 128 + 128 =
    // 256; a search that prefers skipping would meet the right path last.
    const SlowCase cases[] = {
        {L"(a*)*b", a256, 0, false},
        // No required character: the whole simulation runs.
        {L"(a*)*[bc]", a256, 0, false},
        {L".*.*.*.*.*.*.*.*[xy]", a256, 0, false},
        {L"(a|aa)*[cd]", a256, 0, false},
        {L"(a|aa)*[cd]", a255x.substr(0, 255) + L"c", 1, false},
        {L"(a+)+b", a256, 0, false},
        {L".*.*.*.*.*.*.*.*x", a256, 0, false},
        {L".*.*.*.*.*.*.*.*x", a255x, 1, false},
        {L"(a|aa)*c", a256, 0, false},
        {L"(a|a)*b", a256, 0, false},
        {L"^(a?){128}a{128}$", a256, 1, false},
        {L"(?=(a*)*b)", a256, 0, false},
        {L"(.*)*(?!a)b", a256, 0, false},
        {L"(a*)*x\\1", a255x, 1, true},
        {L"(a*)*\\1x", std::wstring(254, L'a') + L"bx", 0, true},
        {L"(a|aa)*\\1c", std::wstring(250, L'a') + L"bc", 0, true},
    };
    for (const SlowCase& c : cases) {
        SCOPED_TRACE(Utf8(c.pattern));
        DWORD start = GetTickCount();
        int result = Search(c.pattern, c.text);
        // Unsigned subtraction stays right even if the tick counter wraps to zero between the two
        // readings.
        DWORD elapsed = GetTickCount() - start;
        if (c.mayGiveUp && result == -1)
            SUCCEED();
        else
            EXPECT_EQ(c.expected, result);
        EXPECT_LT(elapsed, 3000u);
    }
}

std::wstring Repeat(const std::wstring& piece, size_t times)
{
    std::wstring out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The default lets a row leave out the last member. The expected value may also be -1, which then
// demands a give-up, as the a{1000} row does.
struct DeepCase {
    std::wstring pattern;
    std::wstring text;
    int expected; // kInvalid, 0 or 1
    bool mayGiveUp = false;
};

TEST(KeywordRegex, DeepAndLongExpressionsDoNotCrash)
{
    const std::wstring label = L"無題 - メモ帳（Notepad）" + std::wstring(200, L'a');
    // Rows are sized to fit the 1023-character limit checked below: 511 + 511 + 1 is exactly 1023.
    // In the "(?!" row 255 negations, an odd number, amount to a single "(?!N)", which already
    // holds at the first character. 341 groups of "a" miss the label, whose longest run is 200,
    // but hit 400 letters.
    const DeepCase cases[] = {
        {Repeat(L"(", 500) + L"a" + Repeat(L")", 500), label, 1},
        {Repeat(L"(", 511) + Repeat(L")", 511) + L"a", label, 1},
        {Repeat(L"(?:", 255) + L"b" + Repeat(L")", 255), label, 0},
        {Repeat(L"(?=", 255) + L"N" + Repeat(L")", 255), label, 1},
        {Repeat(L"(?!", 255) + L"N" + Repeat(L")", 255), label, 1},
        {Repeat(L"(", 300) + L"a*" + Repeat(L")*", 300), label, 1},
        {Repeat(L"(?:a|", 170) + L"b" + Repeat(L")", 170), L"b", 1},
        {std::wstring(1023, L'a'), label, 0},
        {Repeat(L"a|", 511) + L"x", label, 1},
        {Repeat(L"a*", 511) + L"b", label, 0},
        {Repeat(L".*", 511) + L"z", label, 0},
        {Repeat(L"[a-z]", 204) + L"abc", label, 0},
        {Repeat(L"(a)", 341), label, 0},
        {Repeat(L"(a)", 341), std::wstring(400, L'a'), 1},
        {L"(a)" + Repeat(L"\\1", 510), std::wstring(600, L'a'), 1},
        {L"(a*)" + Repeat(L"\\1*", 339), std::wstring(100, L'a') + L"b", 1},
        // Chains of lookaheads cost text length squared times depth: they may give up.
        {Repeat(L"(?=.*", 170) + L"z" + Repeat(L")", 170), label, 0, true},
        {Repeat(L"(?!.*", 170) + L"z" + Repeat(L")", 170), label, 1, true},
        {Repeat(L"(?=a*", 170) + L"z" + Repeat(L")", 170), label, 0, true},
        {Repeat(L"(?=.*", 20) + L"z" + Repeat(L")", 20), label, 0},
        {Repeat(L"(?=.*", 20) + L"N" + Repeat(L")", 20), label, 1},
        {Repeat(L"[", 1023), label, kInvalid},
        {Repeat(L"(", 1023), label, kInvalid},
        {Repeat(L"a{1000}", 146), label, -1}, // the library refuses it as too large: skipped either way
        {L"(a{50}){100}b", label, 0},
    };
    for (const DeepCase& c : cases) {
        // Patterns run to a thousand characters, so the trace shows the first 40 and the full
        // length.
        SCOPED_TRACE(Utf8(c.pattern.substr(0, 40)) + "... (" + std::to_string(c.pattern.size()) + ")");
        // This guards the table, not the engine: a row beyond the limit would no longer test the
        // intended length.
        EXPECT_LE(c.pattern.size(), 1023u);
        DWORD start = GetTickCount();
        int result = Search(c.pattern, c.text);
        if (!(c.mayGiveUp && result == -1)) {
            EXPECT_EQ(c.expected, result);
        }
        EXPECT_LT(GetTickCount() - start, 5000u);
    }
}

// Handed to the thread by address. It borrows the patterns, so they and this object must outlive
// the thread; results are added in pattern order.
struct SmallStackRun {
    const std::vector<std::wstring>* patterns;
    std::wstring text;
    std::vector<int> results;
};

// Collects results and checks nothing itself; the expectations run on the test's own thread once
// this one has ended.
DWORD WINAPI CompileAndSearchAll(void* parameter)
{
    SmallStackRun* run = static_cast<SmallStackRun*>(parameter);
    for (const std::wstring& pattern : *run->patterns)
        run->results.push_back(Search(pattern, run->text));
    return 0;
}

TEST(KeywordRegex, DeepestExpressionsNeedOnlyAnOrdinaryStack)
{
    // The program reserves a far larger stack; 1 MiB shows the margin.
    const std::vector<std::wstring> patterns = {
        Repeat(L"(", 511) + Repeat(L")", 511) + L"a",
        Repeat(L"(?:", 255) + Repeat(L"a)", 255) + L"a",
        Repeat(L"(?=", 255) + L"a" + Repeat(L")", 255),
        Repeat(L"(a", 341) + Repeat(L")", 341),
        std::wstring(1023, L'a'),
        Repeat(L"a|", 511) + L"a",
        Repeat(L"[a]", 341),
    };
    SmallStackRun run{&patterns, std::wstring(400, L'a'), {}};
    // The flag makes 1 << 20 (1048576 bytes) the reserved stack size. Without it the number would
    // be the initial commit, the reservation would follow the executable's larger setting, and the
    // test would prove little.
    HANDLE thread = CreateThread(nullptr, 1 << 20, CompileAndSearchAll, &run, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    ASSERT_NE(nullptr, thread);
    // The thread writes to run, a local of this test, so the wait has to come before the results
    // are read.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 30000));
    CloseHandle(thread);
    // The single 0 belongs to the 1023 letters, which cannot fit in 400. The 341 nested groups
    // need 341 letters and the "a)" chain needs 256, so both hit.
    const std::vector<int> expected = {1, 1, 1, 1, 0, 1, 1};
    EXPECT_EQ(expected, run.results);
}

TEST(KeywordRegex, AGiveUpSkipsOnlyTheTextItGaveUpOn)
{
    // Back-references need a backtracking search; an explosive one gives up
    // rather than claim anything, and the next text is searched afresh.
    const std::wstring pattern = L"^(a|a?)+\\1$";
    CompiledRegex* regex = CompileRegex(pattern.data(), pattern.size());
    ASSERT_NE(nullptr, regex);
    const std::wstring easy = L"aa";
    // The final 'b' defeats '$' for each way of splitting the 300 letters, so the search meets a
    // vast number of dead ends.
    const std::wstring explosive = std::wstring(300, L'a') + L"b";
    // The order matters: the same expression answers a hit, gives up, and then has to answer a hit
    // and a miss correctly.
    EXPECT_EQ(1, SearchRegex(regex, easy.data(), easy.size()));
    EXPECT_EQ(-1, SearchRegex(regex, explosive.data(), explosive.size()));
    EXPECT_EQ(1, SearchRegex(regex, easy.data(), easy.size()));
    EXPECT_EQ(0, SearchRegex(regex, L"ab", 2));
    FreeRegex(regex);
}

TEST(KeywordRegex, OversizedExpansionGivesUp)
{
    // Valid for the library, but too large a program to search here.
    EXPECT_EQ(-1, Search(L"(?:a{1000}){30}", std::wstring(300, L'a')));
    // The expected value is -1 and not kInvalid: the pattern compiles, and the refusal comes from
    // the search.
    EXPECT_EQ(-1, Search(L"[a-z]{50000}", std::wstring(300, L'a')));
    // Counted repetition as such is not refused: 3 times 100 letters is exactly the text's 300.
    EXPECT_EQ(1, Search(L"(?:a{100}){3}", std::wstring(300, L'a')));
    EXPECT_EQ(1, Search(L"^a{0,4000}$", std::wstring(300, L'a')));
}

} // namespace

namespace {

// Work used by one search, in the engine's units.
struct Measured {
    int result;
    long long units;
};

// Starts from a full budget, which SearchRegexWithin reduces through the pointer; what is missing
// afterwards is the cost of this one search.
Measured SearchMeasured(const CompiledRegex* regex, const std::wstring& text)
{
    long long budget = RegexSearchBudget();
    int result = SearchRegexWithin(regex, text.data(), text.size(), &budget);
    return Measured{result, RegexSearchBudget() - budget};
}

struct FoldedCase {
    std::wstring pattern;
    std::wstring text;
    int expected;
};

TEST(KeywordRegex, RepetitionsOfNothingAreFoldedAway)
{
    // Written out, the first row would be 100000 times 100000, or ten billion, copies of nothing.
    // The last two rows check that folding drops the empty part alone: '^' and "x$" still accept
    // "x" and refuse "xx".
    const FoldedCase cases[] = {
        {L"(?:(?:){100000}){100000}", L"abc", 1},
        {L"(?:(?:(?:){100000}){100000}){100000}", L"abc", 1},
        {L"(?:){49990}", L"", 1},
        {L"a{0}{49000}", L"b", 1},
        {L"^(?:(?:){99999}){99999}x$", L"x", 1},
        {L"^(?:(?:){99999}){99999}x$", L"xx", 0},
    };
    for (const FoldedCase& c : cases) {
        SCOPED_TRACE(Utf8(c.pattern));
        CompiledRegex* regex = CompileRegex(c.pattern.data(), c.pattern.size());
        ASSERT_NE(nullptr, regex);
        // Nothing is unrolled: the program is as small as the one of an empty keyword.
        EXPECT_LT(RegexBytes(regex), 1024u);
        Measured m = SearchMeasured(regex, c.text);
        EXPECT_EQ(c.expected, m.result);
        // A low cost shows that the search does not step through the counts either.
        EXPECT_LT(m.units, 100);
        FreeRegex(regex);
    }
}

TEST(KeywordRegex, LargeCountedClassesCompileToABoundedProgram)
{
    // 300 copies of the same one-character range make a long class, which is then counted 9000
    // times; stored per repetition it would far exceed the limit below.
    const std::wstring wide = L"[" + Repeat(L"ぁ-ぁ", 300) + L"]{9000}";
    const std::wstring ascii = L"[a-z]{9998}";
    for (const std::wstring& pattern : {wide, ascii}) {
        SCOPED_TRACE(Utf8(pattern.substr(0, 20)));
        CompiledRegex* regex = CompileRegex(pattern.data(), pattern.size());
        ASSERT_NE(nullptr, regex);
        // The class is stored once, however often the count repeats it.
        EXPECT_LT(RegexBytes(regex), 160u * 1024);
        // Three characters cannot fill 9000 or 9998 repetitions, and the answer must be a definite
        // miss, not a give-up.
        EXPECT_EQ(0, SearchRegex(regex, L"ぁぁぁ", 3));
        FreeRegex(regex);
    }
}

// Has no expected value, as these rows must end in -1 with the whole budget spent.
struct ChargedCase {
    std::wstring pattern;
    std::wstring text;
};

// Whatever a search spends its work on, it stops within one budget and gives
// up. (A class of two members, as "[x]" alone is ruled out by its letter.)
TEST(KeywordRegex, EveryKindOfWorkIsChargedToTheBudget)
{
    const std::wstring a512(512, L'a');
    // None of these texts can match, so no early hit saves the search: the first five lack x and
    // y, the sixth has a 'b' before the end, the last lacks x. The rows differ in what costs the
    // work: class tests, empty lookaheads, optional steps, backtracking and groups.
    const ChargedCase cases[] = {
        {L"(?:[^" + Repeat(L"[:d:]", 190) + L"]?){4950}[xy]", std::wstring(512, L'あ')},
        {L"(?:[^" + Repeat(L"[:d:]", 190) + L"]?){4950}[xy]", std::wstring(61, L'あ')},
        {L"(?:[^[:d:][:punct:]]?){4950}[xy]", std::wstring(61, L'あ')},
        {L"(?:(?=)){4990}a[xy]", a512},
        {L"(?:a?){4950}[xy]", a512},
        {L"^(a|a?)+\\1$", std::wstring(300, L'a') + L"b"},
        {L"(?=" + Repeat(L"(a)", 100) + L")" + Repeat(L"(?=(a))", 200) + L"\\1x", a512},
    };
    for (const ChargedCase& c : cases) {
        SCOPED_TRACE(Utf8(c.pattern.substr(0, 40)));
        CompiledRegex* regex = CompileRegex(c.pattern.data(), c.pattern.size());
        ASSERT_NE(nullptr, regex);
        Measured m = SearchMeasured(regex, c.text);
        EXPECT_EQ(-1, m.result);
        // A step the budget cannot pay is not taken: a give-up uses the budget, not a unit more.
        EXPECT_EQ(m.units, RegexSearchBudget());
        FreeRegex(regex);
    }
    // A label without the letter every match holds, or without a character
    // a match can begin with, is ruled out at the cost of reading it once.
    for (const std::wstring& pattern : {std::wstring(L"(?:a?){4950}[x]"), std::wstring(L"(?:(?=)){4999}[x]"),
                                        std::wstring(L"(?:(?=)){4999}[xy]"), std::wstring(L"(?:(?=)){253}[^\\s\\S]")}) {
        SCOPED_TRACE(Utf8(pattern));
        CompiledRegex* regex = CompileRegex(pattern.data(), pattern.size());
        ASSERT_NE(nullptr, regex);
        Measured m = SearchMeasured(regex, a512);
        EXPECT_EQ(0, m.result);
        // Ruling a text out early still has to be charged, or many cheap refusals would escape the
        // budget.
        EXPECT_GT(m.units, 0);
        // For 512 characters the limit is 8 + 128 = 136 units, far too little for stepping through
        // thousands of repetitions.
        EXPECT_LE(m.units, 8 + static_cast<long long>(a512.size()) / 4);
        FreeRegex(regex);
    }
    // The same expressions still answer where the answer is near.
    CompiledRegex* regex = CompileRegex(cases[0].pattern.data(), cases[0].pattern.size());
    ASSERT_NE(nullptr, regex);
    // The optional classes may all take nothing, so "x" hits at once; "1" holds neither x nor y
    // and is a plain miss.
    EXPECT_EQ(1, SearchRegex(regex, L"x", 1));
    EXPECT_EQ(1, SearchRegex(regex, L"あx", 2));
    EXPECT_EQ(0, SearchRegex(regex, L"1", 1));
    FreeRegex(regex);
}

TEST(KeywordRegex, ScratchSpaceIsKeptBetweenTheSearchesOfAPassAndHandedBackAfterIt)
{
    // 150 empty groups in a loop before a back-reference: a large backtracking stack.
    const std::wstring pattern = L"(?:" + Repeat(L"()", 150) + L".)*[\\u0001\\u0002]\\1";
    CompiledRegex* regex = CompileRegex(pattern.data(), pattern.size());
    ASSERT_NE(nullptr, regex);
    const std::wstring title = L"Untitled - Notepad" + std::wstring(52, L'.');
    // Must come before the search, so that its scratch space stays allocated for the next one
    // until ReleaseRegexScratch.
    KeepRegexScratch();
    // The answer itself is not judged; it is kept to check that a search on reused space gives the
    // same one.
    const int first = SearchRegex(regex, title.data(), title.size());
    const size_t kept = RegexScratchBytes();
    // The lower limit gives the check after the release its meaning: had the search stayed within
    // 64 KiB, nothing would show that space was handed back.
    EXPECT_GT(kept, 64u * 1024);
    EXPECT_LE(kept, 2u * 1024 * 1024);
    EXPECT_EQ(first, SearchRegex(regex, title.data(), title.size()));
    // An unchanged size shows that the second search reused the space instead of adding to it.
    EXPECT_EQ(kept, RegexScratchBytes());
    ReleaseRegexScratch();
    EXPECT_LE(RegexScratchBytes(), 64u * 1024);
    FreeRegex(regex);
}

TEST(KeywordRegex, ScratchSpaceIsBoundedAndNotKeptByExpressions)
{
    // Two costly shapes: deep nesting around a long count, and thousands of empty lookaheads in a
    // row. The loop alternates them, nested for even i.
    const std::wstring nested = Repeat(L"(?=", 250) + L"a{9000}" + Repeat(L")", 250);
    const std::wstring looks = L"(?:(?=)){4999}";
    std::vector<CompiledRegex*> regexes;
    for (int i = 0; i < 64; ++i) {
        const std::wstring& pattern = i % 2 ? looks : nested;
        CompiledRegex* regex = CompileRegex(pattern.data(), pattern.size());
        ASSERT_NE(nullptr, regex);
        const std::wstring text = i % 2 ? std::wstring(512, L'a') : std::wstring(L"abc");
        // The result is ignored on purpose, since this loop measures memory and a give-up would do
        // as well.
        SearchRegex(regex, text.data(), text.size());
        EXPECT_LE(RegexLastSearchScratchBytes(), 512u * 1024);
        // After the search: a few tens of KiB kept for all expressions together.
        EXPECT_LE(RegexScratchBytes(), 64u * 1024);
        EXPECT_LE(RegexBytes(regex), 160u * 1024);
        // Expressions stay alive until the loop ends, so scratch space held by each of them would
        // add up over 64 rounds and break the limit above.
        regexes.push_back(regex);
    }
    for (CompiledRegex* regex : regexes)
        FreeRegex(regex);

    // Ordinary keywords: a few KiB each, scratch included.
    const wchar_t* ordinary[] = {L"Notepad", L"^無題 - メモ帳", L"(Chrome|Firefox)$", L"[0-9]{3}-[0-9]{4}",
                                 L"\\bReport\\b.*\\.xlsx", L"^(?=.*会議)(?!.*議事録)", L"(\\w+) \\1"};
    // Holds something for each pattern: it starts with 無題, ends in Firefox, has 会議 without 議事録,
    // and repeats "word" for the back-reference.
    const std::wstring label = L"無題 - メモ帳 Report 123-4567.xlsx 会議 word word Notepad - Firefox";
    for (const wchar_t* pattern : ordinary) {
        SCOPED_TRACE(Utf8(pattern));
        CompiledRegex* regex = CompileRegex(pattern, wcslen(pattern));
        ASSERT_NE(nullptr, regex);
        EXPECT_EQ(1, SearchRegex(regex, label.data(), label.size()));
        EXPECT_LE(RegexBytes(regex), 4096u);
        EXPECT_LE(RegexLastSearchScratchBytes(), 4096u);
        FreeRegex(regex);
    }
}

} // namespace
