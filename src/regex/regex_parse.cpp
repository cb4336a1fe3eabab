// Parser of regular expressions. It reads the ECMAScript grammar
// the way the standard library's std::wregex reads it (which constructs are
// errors, how brackets, ranges and escapes are taken), so that the two
// agree on what an expression means.
#include "regex/regex_tree.h"

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "regex/regex_classes.h"

namespace {

// Counts beyond this give up: only counted repetitions such as
// "a{1000}{30}" get near it.
constexpr long kMaxRepeatCount = 100000;

// The state one parse shares between the functions below, which are mutually recursive and take it
// by reference. The text runs from p up to but not including end and needs no terminator, so the
// code tests AtEnd() before it reads *p. The references tie a Parser to the caller's program and
// tree, which must outlive it.
struct Parser {
    const wchar_t* p;
    const wchar_t* end;
    RegexProgram& program;
    std::vector<RegexNode>& nodes;
    RegexClassPool classes;
    RegexCompileWork& work;
    // Counts capturing groups in the order of their opening brackets, from 1. In "((a)b)" the
    // outer group is 1 and the inner one 2.
    int groupCount = 0;
    std::vector<int> openGroups;
    // Entry g - 1 belongs to group g and turns true once its ")" has been read. It grows together
    // with groupCount, so a number from 1 to groupCount is a valid index after subtracting 1.
    std::vector<bool> closedGroups;
    RegexBuild status = RegexBuild::Ok;

    Parser(const wchar_t* begin, const wchar_t* finish, RegexProgram& target, RegexTree& tree)
            : p(begin),
              end(finish),
              program(target),
              nodes(tree.nodes),
              classes{target.classes, {}, {}, {}, {}},
              work(tree.work)
    {
    }
    // Keeps the first reason only, so a failure noticed while unwinding can't replace the one that
    // caused it. It returns false so that a bool function can record the error and leave in one
    // statement.
    bool Fail(RegexBuild why)
    {
        if (status == RegexBuild::Ok) {
            status = why;
        }
        return false;
    }
    bool AtEnd() const
    {
        return p == end;
    }
    // Nodes refer to each other by index, not by pointer, because push_back may move the vector's
    // contents. A child is added before its parent, so its index is always the smaller one.
    int Add(RegexNode node)
    {
        nodes.push_back(std::move(node));
        return static_cast<int>(nodes.size() - 1);
    }
};

bool IsAsciiDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Gives 0 to 15, or -1 for a character that is no hex digit; callers must test the sign before
// using the value.
int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return -1;
}

// One escape after '\', outside or inside brackets.
enum class EscapeKind { Char, ClassEscape, WordBoundary, NotWordBoundary, Backref };
struct Escape {
    EscapeKind kind = EscapeKind::Char;
    wchar_t ch = 0;   // the character, or the class letter d D s S w W
    long number = 0;  // back-reference
};

// Expects p just after the backslash and leaves it after the last character used. Most branches
// set only ch and rely on kind still being Char, so out must be a freshly made Escape. A false
// return means the status has been set.
bool ReadEscape(Parser& ps, bool inBracket, Escape& out)
{
    if (ps.AtEnd()) {
        return ps.Fail(RegexBuild::Invalid);
    }
    wchar_t c = *ps.p++;
    switch (c) {
    // Takes the single digit only: "\01" is a null character followed by an ordinary "1". As zero
    // is handled here, the back-reference code further down starts with a digit from 1 to 9.
    case L'0':
        out.ch = L'\0';
        return true;
    case L'f':
        out.ch = L'\f';
        return true;
    case L'n':
        out.ch = L'\n';
        return true;
    case L'r':
        out.ch = L'\r';
        return true;
    case L't':
        out.ch = L'\t';
        return true;
    case L'v':
        out.ch = L'\v';
        return true;
    case L'b':
        // Between brackets there is no position to assert, so "\b" is the backspace character
        // there.
        if (inBracket) {
            out.ch = L'\b';
        } else {
            out.kind = EscapeKind::WordBoundary;
        }
        return true;
    case L'B':
        out.kind = EscapeKind::NotWordBoundary;
        return true;
    case L'd':
    case L'D':
    case L's':
    case L'S':
    case L'w':
    case L'W':
        out.kind = EscapeKind::ClassEscape;
        out.ch = c;
        return true;
    case L'c': {
        if (ps.AtEnd()) {
            return ps.Fail(RegexBuild::Invalid);
        }
        wchar_t x = *ps.p++;
        // A control letter names the control character; anything else stands for itself.
        if ((x >= L'a' && x <= L'z') || (x >= L'A' && x <= L'Z')) {
            // Upper and lower case give the same result: "J" is 74 and "j" is 106, and both leave
            // 10, the line feed.
            out.ch = static_cast<wchar_t>(x % 32);
        } else {
            out.ch = x;
        }
        return true;
    }
    case L'x':
    case L'u': {
        // The digit count is exact. "\x41" gives 4 * 16 + 1 = 65, the letter A, while "\x4" at the
        // end of the pattern or before a non-hex character is an error. Four digits reach at most
        // 0xFFFF, which fits a 16-bit wchar_t.
        int digits = c == L'x' ? 2 : 4;
        unsigned value = 0;
        for (int i = 0; i < digits; ++i) {
            if (ps.AtEnd()) {
                return ps.Fail(RegexBuild::Invalid);
            }
            int h = HexValue(*ps.p);
            if (h < 0) {
                return ps.Fail(RegexBuild::Invalid);
            }
            value = value * 16 + static_cast<unsigned>(h);
            ++ps.p;
        }
        out.ch = static_cast<wchar_t>(value);
        return true;
    }
    default:
        break;
    }
    if (IsAsciiDigit(c)) {
        long n = c - L'0';
        // Takes every digit that follows, so "\10" means group 10 and never group 1 followed by
        // "0".
        while (!ps.AtEnd() && IsAsciiDigit(*ps.p)) {
            // Once n has reached 1000000, further digits are skipped but no longer added. It
            // therefore stays at or below 9999999, and neither the long nor the later cast to int
            // can overflow.
            if (n < 1000000) {
                n = n * 10 + (*ps.p - L'0');
            }
            ++ps.p;
        }
        out.kind = EscapeKind::Backref;
        out.number = n;
        return true;
    }
    out.ch = c;
    return true;
}

// "[:name:]", "[.name.]" or "[=name=]" after the opening "[" and its marker.
bool ReadBracketName(Parser& ps, wchar_t marker, std::wstring& name)
{
    while (true) {
        if (ps.AtEnd()) {
            return ps.Fail(RegexBuild::Invalid);
        }
        // A marker ends the name only when "]" comes right after it; a lone one is part of the
        // name. The test against end comes before the read of p[1], which could otherwise lie past
        // the pattern.
        if (*ps.p == marker && ps.p + 1 != ps.end && ps.p[1] == L']') {
            ps.p += 2;
            return true;
        }
        name.push_back(*ps.p++);
    }
}

// Expects p just after "[" and reads through the matching "]". A character is held in lastChar
// until the next item shows whether it begins a range: in "[a-z]" the "a" waits, the dash fetches
// "z", and one range is added. A "]" ends the set even in first place, so "[]" has no members and
// "[^]" is its negation.
bool ParseBracket(Parser& ps, int& nodeOut)
{
    RegexClassParts cls;
    if (!ps.AtEnd() && *ps.p == L'^') {
        cls.negate = true;
        ++ps.p;
    }
    // None means that nothing is pending, as at the start or after a finished range. Char means
    // that lastChar has not been added yet. Class means that the previous item was a class, which
    // is already in cls and can't begin a range.
    enum class Last { None, Char, Class } last = Last::None;
    wchar_t lastChar = 0;
    auto flush = [&] {
        if (last == Last::Char) {
            AddClassRange(cls, lastChar, lastChar);
        }
    };
    // One bracket item: a character (token 'c'), a class ('k'), a dash ('-'), the end (']').
    auto next = [&](wchar_t& ch) -> wchar_t {
        // The return value is the kind of item and ch carries the character, so a null character
        // in the set isn't mistaken for the failure value 0. That value is returned only after the
        // status has been set.
        if (ps.AtEnd()) {
            ps.Fail(RegexBuild::Invalid);
            return 0;
        }
        wchar_t c = *ps.p++;
        // Only a bare dash gets its own token. An escaped one comes back as a character, so
        // "[a\-z]" holds three characters and no range.
        if (c == L'-') {
            return L'-';
        }
        if (c == L']') {
            return L']';
        }
        if (c == L'[') {
            if (ps.AtEnd()) {
                ps.Fail(RegexBuild::Invalid);
                return 0;
            }
            wchar_t marker = *ps.p;
            if (marker == L':' || marker == L'.' || marker == L'=') {
                ++ps.p;
                std::wstring name;
                if (!ReadBracketName(ps, marker, name)) {
                    return 0;
                }
                std::regex_traits<wchar_t> traits;
                if (marker != L':') {
                    // A collating element or equivalence class stands for the one
                    // character the library names by it ("a", "space"). A collating
                    // element may begin a range, as in the library, and also end
                    // one ("[a-[.z.]]" is a to z), which the library refuses as a
                    // range error: harmless, so it is kept. An equivalence class,
                    // like a class, is part of no range.
                    const std::wstring named = traits.lookup_collatename(name.data(), name.data() + name.size());
                    // An empty result means the library doesn't know the name, and a longer one
                    // can't be stored as a single character; both are refused.
                    if (named.size() != 1) {
                        ps.Fail(RegexBuild::Invalid);
                        return 0;
                    }
                    if (marker == L'.') {
                        ch = named[0];
                        return L'c';
                    }
                    AddClassRange(cls, named[0], named[0]);
                    return L'k';
                }
                auto mask = traits.lookup_classname(name.data(), name.data() + name.size(), false);
                // lookup_classname reports an unknown name as an empty mask, which would otherwise
                // pass as a class that matches nothing.
                if (mask == RegexMask()) {
                    ps.Fail(RegexBuild::Invalid);
                    return 0;
                }
                cls.tables.push_back(RegexTraitTable(mask));
                return L'k';
            }
            ch = L'[';
            return L'c';
        }
        if (c == L'\\') {
            Escape e;
            if (!ReadEscape(ps, true, e)) {
                return 0;
            }
            if (e.kind == EscapeKind::Char) {
                ch = e.ch;
                return L'c';
            }
            if (e.kind == EscapeKind::ClassEscape) {
                AddClassEscape(cls, e.ch);
                return L'k';
            }
            // What is left here is "\B" or a back-reference, neither of which stands for a
            // character.
            ps.Fail(RegexBuild::Invalid);
            return 0;
        }
        ch = c;
        return L'c';
    };
    while (true) {
        wchar_t ch = 0;
        wchar_t token = next(ch);
        if (token == 0) {
            return false;
        }
        if (token == L']') {
            flush();
            break;
        }
        if (token == L'c') {
            flush();
            last = Last::Char;
            lastChar = ch;
        } else if (token == L'k') {
            flush();
            last = Last::Class;
        } else {  // dash
            // Remembers the place after the dash, because the item read next may have to be read
            // again.
            const wchar_t* before = ps.p;
            wchar_t ch2 = 0;
            wchar_t token2 = next(ch2);
            if (token2 == 0) {
                return false;
            }
            // This comes before the test for a preceding class, so a final dash is a plain
            // character even there: "[\d-]" is accepted, but "[\d-a]" is an error.
            if (token2 == L']') {
                flush();
                AddClassRange(cls, L'-', L'-');
                break;
            }
            if (last == Last::Class) {
                return ps.Fail(RegexBuild::Invalid);
            }
            if (last == Last::Char) {
                wchar_t high;
                if (token2 == L'c') {
                    high = ch2;
                } else if (token2 == L'-') {
                    // A dash can itself be the upper end: "[+--]" runs from "+" (43) to "-" (45).
                    high = L'-';
                } else {
                    return ps.Fail(RegexBuild::Invalid);
                }
                if (lastChar > high) {
                    return ps.Fail(RegexBuild::Invalid);
                }
                AddClassRange(cls, lastChar, high);
                // The upper end is used up and can't begin another range. In "[a-c-e]" the second
                // dash therefore stands for itself, and the set is a to c, "-" and "e".
                last = Last::None;
            } else {
                // A dash with nothing before it stands for itself and may begin
                // a range; the item after it is read again. A class was
                // already added by next() and cannot end a range.
                AddClassRange(cls, L'-', L'-');
                // next() has already put this class into cls, so rewinding to before would add it
                // a second time.
                if (token2 == L'k') {
                    last = Last::Class;
                    continue;
                }
                // Example: in "[--/]" the first dash becomes the pending character, the second is
                // read again as the range sign, and the result is the range from "-" (45) to "/"
                // (47).
                ps.p = before;
                last = Last::Char;
                lastChar = L'-';
            }
        }
    }
    RegexNode node;
    node.kind = RegexNodeKind::Class;
    node.index = ResolveClass(cls, ps.classes, ps.work);
    nodeOut = ps.Add(std::move(node));
    return true;
}

// An upper-case letter becomes its lower-case class with the whole node negated. ParseBracket
// can't do that, since negate there covers the entire set, so it hands the letter to
// AddClassEscape unchanged.
int AddClassEscapeNode(Parser& ps, wchar_t letter)
{
    RegexClassParts cls;
    if (letter == L'D' || letter == L'S' || letter == L'W') {
        cls.negate = true;
        letter = static_cast<wchar_t>(letter - L'A' + L'a');
    }
    AddClassEscape(cls, letter);
    RegexNode node;
    node.kind = RegexNodeKind::Class;
    node.index = ResolveClass(cls, ps.classes, ps.work);
    return ps.Add(std::move(node));
}

bool ParseDisjunction(Parser& ps, int& out);

// A count inside "{...}".
bool ReadCount(Parser& ps, long& value)
{
    // Returns false without setting a status, because a missing number is an error for the lower
    // bound but means "no limit" for the upper one.
    if (ps.AtEnd() || !IsAsciiDigit(*ps.p)) {
        return false;
    }
    value = 0;
    while (!ps.AtEnd() && IsAsciiDigit(*ps.p)) {
        // Stops adding digits once the value is over the limit, so it can't overflow yet still
        // compares as too large: "{99999999}" ends as 999999.
        if (value <= kMaxRepeatCount) {
            value = value * 10 + (*ps.p - L'0');
        }
        ++ps.p;
    }
    return true;
}

// Quantifiers after an atom; the library allows several in a row ("a**").
bool ParseQuantifiers(Parser& ps, int& atom)
{
    while (!ps.AtEnd()) {
        wchar_t c = *ps.p;
        long min;
        long max;
        if (c == L'*') {
            min = 0;
            max = kRegexUnbounded;
            ++ps.p;
        } else if (c == L'+') {
            min = 1;
            max = kRegexUnbounded;
            ++ps.p;
        } else if (c == L'?') {
            min = 0;
            max = 1;
            ++ps.p;
        } else if (c == L'{') {
            ++ps.p;
            if (!ReadCount(ps, min)) {
                return ps.Fail(RegexBuild::Invalid);
            }
            max = min;
            if (!ps.AtEnd() && *ps.p == L',') {
                ++ps.p;
                if (!ReadCount(ps, max)) {
                    // Covers "{2,}". For something like "{2,x}" the limit is dropped here too, but
                    // the test for "}" that follows refuses it.
                    max = kRegexUnbounded;
                }
            }
            if (ps.AtEnd() || *ps.p != L'}') {
                return ps.Fail(RegexBuild::Invalid);
            }
            ++ps.p;
            if (max != kRegexUnbounded && max < min) {
                return ps.Fail(RegexBuild::Invalid);
            }
            // Open-ended counts pass this test as well, so kRegexUnbounded must not compare
            // greater than kMaxRepeatCount.
            if (min > kMaxRepeatCount || max > kMaxRepeatCount) {
                return ps.Fail(RegexBuild::Unsupported);
            }
        } else {
            return true;
        }
        RegexNode node;
        node.kind = RegexNodeKind::Repeat;
        node.min = static_cast<int>(min);
        node.max = static_cast<int>(max);
        if (!ps.AtEnd() && *ps.p == L'?') {
            node.greedy = false;
            ++ps.p;
        }
        node.children.push_back(atom);
        atom = ps.Add(std::move(node));
    }
    return true;
}

// One term; false with status Ok when the alternative ends here.
bool ParseTerm(Parser& ps, int& out)
{
    if (ps.AtEnd()) {
        return false;
    }
    wchar_t c = *ps.p;
    RegexNode node;
    switch (c) {
    case L'|':
    case L')':
        return false;
    case L'^':
        ++ps.p;
        node.kind = RegexNodeKind::LineBegin;
        out = ps.Add(std::move(node));
        return true;
    case L'$':
        ++ps.p;
        node.kind = RegexNodeKind::LineEnd;
        out = ps.Add(std::move(node));
        return true;
    case L'*':
    case L'+':
    case L'?':
    case L'{':
        return ps.Fail(RegexBuild::Invalid);
    case L'.':
        ++ps.p;
        node.kind = RegexNodeKind::Any;
        out = ps.Add(std::move(node));
        break;
    case L'[':
        ++ps.p;
        if (!ParseBracket(ps, out)) {
            return false;
        }
        break;
    case L'(': {
        ++ps.p;
        bool capture = true;
        bool lookahead = false;
        bool negate = false;
        if (!ps.AtEnd() && *ps.p == L'?') {
            ++ps.p;
            if (ps.AtEnd()) {
                return ps.Fail(RegexBuild::Invalid);
            }
            wchar_t kind = *ps.p++;
            if (kind == L':') {
                capture = false;
            } else if (kind == L'=' || kind == L'!') {
                lookahead = true;
                negate = kind == L'!';
            } else {
                return ps.Fail(RegexBuild::Invalid);
            }
        }
        int group = 0;
        if (capture && !lookahead) {
            // The number is given before the body is parsed, so that outer groups come before
            // inner ones. Groups inside a lookahead are counted too, although the lookahead itself
            // gets no number.
            group = ++ps.groupCount;
            ps.openGroups.push_back(group);
            ps.closedGroups.push_back(false);
        }
        int body;
        if (!ParseDisjunction(ps, body)) {
            return false;
        }
        // The body stops at ")" or at the end of the pattern; the second case is an unclosed
        // group.
        if (ps.AtEnd() || *ps.p != L')') {
            return ps.Fail(RegexBuild::Invalid);
        }
        ++ps.p;
        if (group != 0) {
            ps.openGroups.pop_back();
            ps.closedGroups[group - 1] = true;
        }
        node.kind = lookahead ? RegexNodeKind::Lookahead : RegexNodeKind::Group;
        // Stays 0 for "(?:...)" and for lookaheads, a number no capturing group ever has.
        node.index = group;
        node.negate = negate;
        node.children.push_back(body);
        out = ps.Add(std::move(node));
        if (lookahead) {
            return true;  // an assertion takes no quantifier
        }
        break;
    }
    case L'\\': {
        ++ps.p;
        Escape e;
        if (!ReadEscape(ps, false, e)) {
            return false;
        }
        if (e.kind == EscapeKind::WordBoundary || e.kind == EscapeKind::NotWordBoundary) {
            node.kind =
                e.kind == EscapeKind::WordBoundary ? RegexNodeKind::WordBoundary : RegexNodeKind::NotWordBoundary;
            out = ps.Add(std::move(node));
            return true;
        }
        if (e.kind == EscapeKind::ClassEscape) {
            out = AddClassEscapeNode(ps, e.ch);
        } else if (e.kind == EscapeKind::Backref) {
            // Only a group that is already closed may be referred to.
            if (e.number < 1 || e.number > ps.groupCount || !ps.closedGroups[e.number - 1]) {
                return ps.Fail(RegexBuild::Invalid);
            }
            node.kind = RegexNodeKind::Backref;
            node.index = static_cast<int>(e.number);
            ps.program.hasBackrefs = true;
            out = ps.Add(std::move(node));
        } else {
            node.kind = RegexNodeKind::Char;
            node.ch = e.ch;
            out = ps.Add(std::move(node));
        }
        break;
    }
    default:
        ++ps.p;
        node.kind = RegexNodeKind::Char;
        node.ch = c;
        out = ps.Add(std::move(node));
        break;
    }
    return ParseQuantifiers(ps, out);
}

bool ParseAlternative(Parser& ps, int& out)
{
    RegexNode concat;
    concat.kind = RegexNodeKind::Concat;
    int term;
    while (ParseTerm(ps, term)) {
        concat.children.push_back(term);
    }
    // The loop ends both at a normal stop and on an error, and only the status tells them apart.
    // With no terms at all, as in "()" or after the bar in "a|", the result is a Concat without
    // children.
    if (ps.status != RegexBuild::Ok) {
        return false;
    }
    out = ps.Add(std::move(concat));
    return true;
}

bool ParseDisjunction(Parser& ps, int& out)
{
    RegexNode alternation;
    alternation.kind = RegexNodeKind::Alternation;
    int alternative;
    if (!ParseAlternative(ps, alternative)) {
        return false;
    }
    alternation.children.push_back(alternative);
    while (!ps.AtEnd() && *ps.p == L'|') {
        ++ps.p;
        if (!ParseAlternative(ps, alternative)) {
            return false;
        }
        alternation.children.push_back(alternative);
    }
    // A single alternative is passed up as it is, and the local alternation is dropped without
    // entering the node list. With several, the children keep their order from left to right.
    if (alternation.children.size() == 1) {
        out = alternative;
        return true;
    }
    out = ps.Add(std::move(alternation));
    return true;
}

}  // namespace

// On any result but Ok, program and tree may be partly filled and must not be used. hasBackrefs is
// only ever set to true during the parse, so program should come in fresh.
RegexBuild ParseRegexTree(const wchar_t* pattern, size_t length, RegexProgram& program, RegexTree& tree)
{
    Parser ps(pattern, pattern + length, program, tree);
    // Only saves reallocations and is no upper bound: "(|)(|)" reserves 8 places but makes 9
    // nodes.
    ps.nodes.reserve(length + 2);
    int root;
    if (!ParseDisjunction(ps, root)) {
        return ps.status == RegexBuild::Ok ? RegexBuild::Invalid : ps.status;
    }
    // At the outermost level the parser can stop early only at a ")", since it consumes bars
    // itself and other characters start a term or fail.
    if (!ps.AtEnd()) {
        return RegexBuild::Invalid;  // an unmatched ')'
    }
    // Two slots for each group, and one pair more for number 0, which the groups leave free:
    // "(a)(b)" needs 6.
    program.captureSlots = (ps.groupCount + 1) * 2;
    tree.root = root;
    // Looked at only after the whole pattern has been read, so a syntax error is reported in
    // preference to an exceeded budget.
    if (tree.work.overBudget) {
        return RegexBuild::Unsupported;
    }
    return RegexBuild::Ok;
}
