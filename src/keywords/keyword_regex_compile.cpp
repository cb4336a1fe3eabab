// Parser and code generator for regular-expression keywords. It reads the
// ECMAScript grammar the way the standard library's std::wregex reads it
// (which constructs are errors, how brackets, ranges and escapes are taken),
// so that the two agree on what a keyword means.
#include "keywords/keyword_regex_program.h"

#include <algorithm>
#include <memory>
#include <regex>
#include <unordered_map>
#include <utility>

namespace {

// Bounds that keep one keyword's program small enough to search fast (and
// 1024 of them in memory at once). Only counted repetitions such as
// "a{1000}{30}" get this far; such a keyword gives up instead.
constexpr size_t kMaxInstructions = 10000;
// ParseQuantifiers turns a count above this into Unsupported rather than Invalid. ReadCount also
// uses it as the point where it stops accumulating digits.
constexpr long kMaxRepeatCount = 100000;
// Stored as the max of a repetition with no upper bound. ReadCount yields no negative number, so
// it cannot clash with a real count, but it must be tested before max is compared with min.
constexpr int kUnbounded = -1;
// Work of one compile: a node visited while emitting, a range sorted, a
// word of a class table merged. Far more than any keyword of ordinary
// size needs, and a few milliseconds at most.
constexpr long long kMaxCompileSteps = 400000;

// The parser writes an empty alternative, as in "a|" or "()", as a Concat without children and not
// as Empty, so a pass that cares about emptiness has to handle both.
enum class NodeKind { Empty, Char, Any, Class, Group, Concat, Alternation, Repeat, LineBegin, LineEnd,
                      WordBoundary, NotWordBoundary, Lookahead, Backref };

// One piece of the parsed expression. Children are indices into the node list, not pointers,
// because the list may move while it grows. A child is added before its parent and so has the
// smaller index, which StudyNodes relies on.
struct Node {
    NodeKind kind = NodeKind::Empty;
    wchar_t ch = 0;
    int index = 0;       // class index, group number (0 = not capturing) or back-reference number
    int min = 0;         // repetition
    int max = 0;
    bool greedy = true;
    bool negate = false; // negative lookahead
    std::vector<int> children;
};

// State of one parse: a cursor over the caller's text, the nodes built so far and the first error.
// The text is not copied, so it must outlive the parser.
struct Parser {
    const wchar_t* p;
    const wchar_t* end;
    // Parsing already writes to it: AddClass appends to classes and a back-reference sets
    // hasBackrefs. BuildRegexProgram fills in the rest afterwards.
    RegexProgram& program;
    std::vector<Node> nodes;
    // Groups are numbered from 1 in the order of their "(", so in "((a)b)" the outer group is 1
    // and the inner one 2.
    int groupCount = 0;
    std::vector<int> openGroups;
    // Indexed by group number minus 1. An entry is false from the group's "(" until its ")", which
    // is how "(a\1)" is refused.
    std::vector<bool> closedGroups;
    RegexBuild status = RegexBuild::Ok;
    // Carried on into the emitter, so parsing and emitting draw on one budget.
    long long steps = 0;
    bool overBudget = false; // keeps reading, for validity, but builds no more classes
    // From HashClass to an index in program.classes. Different classes may share a hash, so a hit
    // still has to pass SameClass.
    std::unordered_multimap<size_t, int> classByHash;

    Parser(const wchar_t* begin, const wchar_t* finish, RegexProgram& target)
        : p(begin), end(finish), program(target)
    {
    }
    // Returns false so that a parse function can fail in one statement. The first reason is kept,
    // whatever callers report while the recursion unwinds.
    bool Fail(RegexBuild why)
    {
        if (status == RegexBuild::Ok)
            status = why;
        return false;
    }
    bool AtEnd() const { return p == end; }
    // Going over budget does not stop the parse, so a syntax error further on is still reported as
    // Invalid instead of Unsupported.
    void Charge(long long work)
    {
        steps += work;
        if (steps > kMaxCompileSteps)
            overBudget = true;
    }
    // Takes the finished node and returns its index. A reference into nodes does not survive the
    // next Add, so callers keep the index.
    int Add(Node node)
    {
        nodes.push_back(std::move(node));
        return static_cast<int>(nodes.size() - 1);
    }
};

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// One escape after '\', outside or inside brackets.
enum class EscapeKind { Char, ClassEscape, WordBoundary, NotWordBoundary, Backref };
// Which field counts depends on kind: ch for Char and ClassEscape, number for Backref, neither for
// the two word boundaries.
struct Escape {
    EscapeKind kind = EscapeKind::Char;
    wchar_t ch = 0;     // the character, or the class letter d D s S w W
    long number = 0;    // back-reference
};

// Expects the cursor just after the backslash and leaves it after the escape. Plain characters set
// only out.ch, so the caller must pass a fresh Escape whose kind is still Char.
bool ReadEscape(Parser& ps, bool inBracket, Escape& out)
{
    if (ps.AtEnd())
        return ps.Fail(RegexBuild::Invalid);
    wchar_t c = *ps.p++;
    switch (c) {
    // Taken alone, without looking at later digits: "\012" is a null character followed by the
    // characters 1 and 2.
    case L'0': out.ch = L'\0'; return true;
    case L'f': out.ch = L'\f'; return true;
    case L'n': out.ch = L'\n'; return true;
    case L'r': out.ch = L'\r'; return true;
    case L't': out.ch = L'\t'; return true;
    case L'v': out.ch = L'\v'; return true;
    // Inside brackets a word boundary has no meaning, so there the same letter is the backspace
    // character.
    case L'b':
        if (inBracket)
            out.ch = L'\b';
        else
            out.kind = EscapeKind::WordBoundary;
        return true;
    case L'B': out.kind = EscapeKind::NotWordBoundary; return true;
    case L'd': case L'D': case L's': case L'S': case L'w': case L'W':
        out.kind = EscapeKind::ClassEscape;
        out.ch = c;
        return true;
    // The remainder by 32 gives both cases of a letter the same control character: J is 74 and j
    // is 106, and both leave 10, the line feed.
    case L'c': {
        if (ps.AtEnd())
            return ps.Fail(RegexBuild::Invalid);
        wchar_t x = *ps.p++;
        // A control letter names the control character; anything else stands for itself.
        if ((x >= L'a' && x <= L'z') || (x >= L'A' && x <= L'Z'))
            out.ch = static_cast<wchar_t>(x % 32);
        else
            out.ch = x;
        return true;
    }
    case L'x': case L'u': {
        // Exactly this many hex digits are required; a shorter run is an error. "\x41" gives 4 *
        // 16 + 1 = 65, the letter A, and four digits reach at most 0xFFFF, which fits a 16-bit
        // wchar_t.
        int digits = c == L'x' ? 2 : 4;
        unsigned value = 0;
        for (int i = 0; i < digits; ++i) {
            if (ps.AtEnd())
                return ps.Fail(RegexBuild::Invalid);
            int h = HexValue(*ps.p);
            if (h < 0)
                return ps.Fail(RegexBuild::Invalid);
            value = value * 16 + static_cast<unsigned>(h);
            ++ps.p;
        }
        out.ch = static_cast<wchar_t>(value);
        return true;
    }
    default:
        break;
    }
    // A leading 0 was handled above, so this starts at 1 to 9. All digits that follow belong to
    // the number: "\12" means group 12, not group 1 and then a 2.
    if (IsAsciiDigit(c)) {
        long n = c - L'0';
        while (!ps.AtEnd() && IsAsciiDigit(*ps.p)) {
            // Further digits are consumed but no longer counted, so n stays at or below 9999999
            // and cannot overflow however long the run is.
            if (n < 1000000)
                n = n * 10 + (*ps.p - L'0');
            ++ps.p;
        }
        out.kind = EscapeKind::Backref;
        out.number = n;
        return true;
    }
    // Any other escaped character stands for itself, which is how "\." or "\[" becomes literal.
    out.ch = c;
    return true;
}

// What a bracket or class escape is made of, before it is resolved.
struct ClassParts {
    bool negate = false;
    // Inclusive pairs of low and high in the order written. They may overlap or repeat until
    // AddClass sorts them and AddMember joins them.
    std::vector<std::pair<unsigned, unsigned>> ranges;
    std::vector<const uint32_t*> tables;    // their members belong
    std::vector<const uint32_t*> notTables; // their non-members belong (\D \W \S)
};

// wchar_t is signed on some platforms. Range ends, bit positions and hashes all go through
// unsigned so that they order the same way everywhere.
unsigned Unit(wchar_t c) { return static_cast<unsigned>(c); }

// Both ends are inclusive and low must not exceed high; ParseBracket rejects a reversed range
// before calling.
void AddRange(ClassParts& parts, wchar_t low, wchar_t high) { parts.ranges.emplace_back(Unit(low), Unit(high)); }

// An upper-case letter is looked up under its lower-case partner and recorded as a complement. The
// class's own negate flag cannot express this, because other members may stand beside it: "[\Da]"
// is the union of all non-digits and the letter a.
void AddClassEscape(ClassParts& parts, wchar_t letter)
{
    if (letter == L'D' || letter == L'S' || letter == L'W')
        parts.notTables.push_back(RegexEscapeTable(static_cast<wchar_t>(letter - L'A' + L'a')));
    else
        parts.tables.push_back(RegexEscapeTable(letter));
}

// Splits a range at 128: the lower part goes to the bitmap, the rest to ranges as flat low, high
// pairs. 0x70 to 0x90 sets bits 0x70 to 0x7F and adds the pair 0x80, 0x90.
void AddMember(RegexClass& cls, unsigned low, unsigned high)
{
    for (unsigned c = low; c <= high && c < 128; ++c)
        cls.ascii[c >> 5] |= 1u << (c & 31);
    if (high < 128)
        return;
    low = std::max(low, 128u);
    // Ranges arrive in ascending order; join a range to the one it touches.
    if (!cls.ranges.empty() && Unit(cls.ranges.back()) + 1 >= low) {
        // Touching counts as joining: after a pair ending at 0x90, a range from 0x91 to 0xA0 only
        // moves that end to 0xA0. A range already covered changes nothing. The pairs thus stay
        // disjoint and sorted, as the binary search in RegexClassHas requires.
        if (Unit(cls.ranges.back()) < high)
            cls.ranges.back() = static_cast<wchar_t>(high);
        return;
    }
    cls.ranges.push_back(static_cast<wchar_t>(low));
    cls.ranges.push_back(static_cast<wchar_t>(high));
}

// Both ends are inclusive and high must lie inside the table. Whole aligned words are filled at
// once: for 40 to 100, bits 40 to 63 go one by one, 64 to 95 as one word, and 96 to 100 one by one
// again.
void SetBits(std::vector<uint32_t>& bits, unsigned low, unsigned high)
{
    for (unsigned c = low; c <= high;) {
        if ((c & 31) == 0 && c + 31 <= high) {
            bits[c >> 5] = ~0u;
            c += 32;
        } else {
            bits[c >> 5] |= 1u << (c & 31);
            ++c;
        }
    }
}

// AddMember leaves equal sets in equal form, so "[ab]" and "[ba]" get the same hash and end up as
// one class.
size_t HashClass(const RegexClass& cls)
{
    size_t h = cls.negate ? 1469598103u : 2166136261u;
    for (uint32_t word : cls.ascii)
        h = (h ^ word) * 16777619u;
    for (wchar_t c : cls.ranges)
        h = (h ^ Unit(c)) * 16777619u;
    return h;
}

bool SameClass(const RegexClass& a, const RegexClass& b)
{
    return a.negate == b.negate && std::equal(a.ascii, a.ascii + 4, b.ascii) && a.ranges == b.ranges;
}

// Resolves the parts into bits and ranges; a class met before in this
// keyword is shared. Returns its index.
int AddClass(Parser& ps, ClassParts& parts)
{
    RegexClass cls;
    cls.negate = parts.negate;
    // AddMember joins a range only to the last one stored, so the ranges have to come in ascending
    // order of their low end.
    std::sort(parts.ranges.begin(), parts.ranges.end());
    ps.Charge(static_cast<long long>(parts.ranges.size()) * 4 + 1);
    // The 0 is a placeholder and may name no class at all. It is not used as an index, because
    // BuildRegexProgram checks overBudget before it looks at any node's class.
    if (ps.overBudget)
        return 0;
    // With nothing but characters and ranges, the sorted list goes straight in and no full-size
    // bitmap is needed.
    if (parts.tables.empty() && parts.notTables.empty()) {
        for (const auto& range : parts.ranges)
            AddMember(cls, range.first, range.second);
    } else {
        // "[[:d:][:d:]...]" merges each table once.
        for (auto* list : {&parts.tables, &parts.notTables}) {
            // Comparing pointers is enough to spot a repeated class: RegexTraitTable returns the
            // same table each time it gets the same mask.
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
        // Charged after duplicates are dropped and before the bitmap is allocated. The extra 1
        // pays for the bitmap itself.
        ps.Charge(static_cast<long long>(parts.tables.size() + parts.notTables.size() + 1) * kRegexTableWords);
        if (ps.overBudget)
            return 0;
        // One bit per character code below kRegexCharacters. Ranges, tables and complements are
        // merged here as a union, and the runs of set bits are read back afterwards.
        std::vector<uint32_t> bits(kRegexTableWords, 0);
        for (const auto& range : parts.ranges) {
            if (range.first < kRegexCharacters)
                SetBits(bits, range.first, std::min(range.second, kRegexCharacters - 1));
        }
        for (const uint32_t* table : parts.tables) {
            for (unsigned w = 0; w < kRegexTableWords; ++w)
                bits[w] |= table[w];
        }
        for (const uint32_t* table : parts.notTables) {
            for (unsigned w = 0; w < kRegexTableWords; ++w)
                bits[w] |= ~table[w];
        }
        // Reads the bitmap back as maximal runs: an empty word is skipped whole, a clear bit
        // singly, and a set bit starts a run. The runs come out in ascending order, as AddMember
        // needs.
        for (unsigned c = 0; c < kRegexCharacters;) {
            const uint32_t word = bits[c >> 5];
            if (word == 0 && (c & 31) == 0) {
                c += 32;
                continue;
            }
            if (!((word >> (c & 31)) & 1)) {
                ++c;
                continue;
            }
            unsigned end = c;
            // The bound is tested first, so a run that reaches the last character does not read a
            // word past the end of the bitmap.
            while (end + 1 < kRegexCharacters && ((bits[(end + 1) >> 5] >> ((end + 1) & 31)) & 1))
                ++end;
            AddMember(cls, c, end);
            c = end + 1;
        }
        // Only a 32-bit wchar_t reaches past the tables.
        for (const auto& range : parts.ranges) {
            // A range that straddles the end of the table has its lower part in the bitmap
            // already, so only the part above is added. It comes after all the runs, which keeps
            // the order ascending, and AddMember joins it to a run that ends at the last table
            // character.
            if (range.second >= kRegexCharacters)
                AddMember(cls, std::max(range.first, kRegexCharacters), range.second);
        }
    }
    const size_t hash = HashClass(cls);
    auto same = ps.classByHash.equal_range(hash);
    for (auto it = same.first; it != same.second; ++it) {
        if (SameClass(ps.program.classes[it->second], cls))
            return it->second;
    }
    ps.program.classes.push_back(std::move(cls));
    const int index = static_cast<int>(ps.program.classes.size() - 1);
    ps.classByHash.emplace(hash, index);
    return index;
}

// "[:name:]", "[.name.]" or "[=name=]" after the opening "[" and its marker.
bool ReadBracketName(Parser& ps, wchar_t marker, std::wstring& name)
{
    while (true) {
        if (ps.AtEnd())
            return ps.Fail(RegexBuild::Invalid);
        // A marker without "]" behind it belongs to the name: "[:a:b:]" yields "a:b". Running out
        // of text before the closing pair is an error.
        if (*ps.p == marker && ps.p + 1 != ps.end && ps.p[1] == L']') {
            ps.p += 2;
            return true;
        }
        name.push_back(*ps.p++);
    }
}

// Called just after "[" and consumes through the closing "]". A character is held back in
// lastChar, because a dash after it can turn it into the low end of a range. For "[a-cx]", a is
// held, the dash adds a to c, x is held, and "]" flushes x.
bool ParseBracket(Parser& ps, int& nodeOut)
{
    ClassParts cls;
    // A caret negates in this first position alone; later in the brackets it is an ordinary
    // character.
    if (!ps.AtEnd() && *ps.p == L'^') {
        cls.negate = true;
        ++ps.p;
    }
    // Char means lastChar is still waiting to be added. Class means the item before was a class,
    // already added. None holds at the start and after a complete range, where a dash has nothing
    // to extend.
    enum class Last { None, Char, Class } last = Last::None;
    wchar_t lastChar = 0;
    // Leaves last unchanged, so each caller must either set it or leave the loop right after;
    // otherwise the character would be added again.
    auto flush = [&] {
        if (last == Last::Char)
            AddRange(cls, lastChar, lastChar);
    };
    // One bracket item: a character (token 'c'), a class ('k'), a dash ('-'), the end (']').
    auto next = [&](wchar_t& ch) -> wchar_t {
        // A return of 0 means failure with the status already set. A null character in the pattern
        // is no problem, since it comes back as token 'c' with ch 0.
        if (ps.AtEnd()) {
            ps.Fail(RegexBuild::Invalid);
            return 0;
        }
        wchar_t c = *ps.p++;
        if (c == L'-')
            return L'-';
        // This holds even for the first item, so "[]" is a class without members that matches no
        // character, and "[^]" matches every character.
        if (c == L']')
            return L']';
        if (c == L'[') {
            if (ps.AtEnd()) {
                ps.Fail(RegexBuild::Invalid);
                return 0;
            }
            wchar_t marker = *ps.p;
            if (marker == L':' || marker == L'.' || marker == L'=') {
                ++ps.p;
                std::wstring name;
                if (!ReadBracketName(ps, marker, name))
                    return 0;
                // Tested after the name has been read, so an unterminated "[.a" counts as Invalid,
                // while a well-formed collating or equivalence name is Unsupported.
                if (marker != L':') {
                    ps.Fail(RegexBuild::Unsupported);
                    return 0;
                }
                std::regex_traits<wchar_t> traits;
                auto mask = traits.lookup_classname(name.data(), name.data() + name.size(), false);
                // The traits answer an unknown class name with an empty mask, so a name such as
                // "[:foo:]" makes the whole pattern invalid.
                if (mask == RegexMask()) {
                    ps.Fail(RegexBuild::Invalid);
                    return 0;
                }
                cls.tables.push_back(RegexTraitTable(mask));
                return L'k';
            }
            // Without a marker after it, "[" is a plain member, and the character behind it is
            // left for the next call.
            ch = L'[';
            return L'c';
        }
        if (c == L'\\') {
            Escape e;
            if (!ReadEscape(ps, true, e))
                return 0;
            // An escaped "]" or "-" arrives here as token 'c', so it neither closes the brackets
            // nor forms a range.
            if (e.kind == EscapeKind::Char) {
                ch = e.ch;
                return L'c';
            }
            if (e.kind == EscapeKind::ClassEscape) {
                AddClassEscape(cls, e.ch);
                return L'k';
            }
            // What remains is "\B" or a back-reference such as "\1", and neither names a set of
            // characters.
            ps.Fail(RegexBuild::Invalid);
            return 0;
        }
        ch = c;
        return L'c';
    };
    while (true) {
        wchar_t ch = 0;
        wchar_t token = next(ch);
        if (token == 0)
            return false;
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
        } else { // dash
            // Kept so that the item after a literal dash can be read a second time.
            const wchar_t* before = ps.p;
            wchar_t ch2 = 0;
            wchar_t token2 = next(ch2);
            if (token2 == 0)
                return false;
            // A dash right before the end is literal, so "[a-]" holds a and the dash. This test
            // comes before the one for a class, which is why "[\d-]" is accepted while "[\d-a]" is
            // not.
            if (token2 == L']') {
                flush();
                AddRange(cls, L'-', L'-');
                break;
            }
            if (last == Last::Class)
                return ps.Fail(RegexBuild::Invalid);
            // The held character becomes the low end and is not flushed, as the range covers it.
            // The high end may be a dash too: "[+--]" runs from + (43) to - (45).
            if (last == Last::Char) {
                wchar_t high;
                if (token2 == L'c')
                    high = ch2;
                else if (token2 == L'-')
                    high = L'-';
                else
                    return ps.Fail(RegexBuild::Invalid);
                if (lastChar > high)
                    return ps.Fail(RegexBuild::Invalid);
                AddRange(cls, lastChar, high);
                last = Last::None;
            } else {
                // A dash with nothing before it stands for itself and may begin
                // a range; the item after it is read again. A class was
                // already added by next() and cannot end a range.
                AddRange(cls, L'-', L'-');
                if (token2 == L'k') {
                    last = Last::Class;
                    continue;
                }
                // Going back lets the dash act as the held character. In "[--/]" the first dash is
                // held, the second is then read as the range sign, and the result is 45 to 47.
                ps.p = before;
                last = Last::Char;
                lastChar = L'-';
            }
        }
    }
    Node node;
    node.kind = NodeKind::Class;
    node.index = AddClass(ps, cls);
    nodeOut = ps.Add(std::move(node));
    return true;
}

// Outside brackets the escape is the sole member, so "\D" can be the class of "\d" with negate
// set. The lower-cased letter puts the table in tables; leaving it in upper case would complement
// it twice.
int AddClassEscapeNode(Parser& ps, wchar_t letter)
{
    ClassParts cls;
    if (letter == L'D' || letter == L'S' || letter == L'W') {
        cls.negate = true;
        letter = static_cast<wchar_t>(letter - L'A' + L'a');
    }
    AddClassEscape(cls, letter);
    Node node;
    node.kind = NodeKind::Class;
    node.index = AddClass(ps, cls);
    return ps.Add(std::move(node));
}

// Declared early because the grammar is recursive: a disjunction holds alternatives, these hold
// terms, and a "(" term holds a disjunction again.
bool ParseDisjunction(Parser& ps, int& out);

// A count inside "{...}".
bool ReadCount(Parser& ps, long& value)
{
    // Returns false without moving the cursor when no digit is there, which lets the caller read
    // "{2,}" as having no upper bound.
    if (ps.AtEnd() || !IsAsciiDigit(*ps.p))
        return false;
    value = 0;
    while (!ps.AtEnd() && IsAsciiDigit(*ps.p)) {
        // Once past the limit the value stops growing but the digits are still consumed. It ends
        // at 1000009 at most, which cannot overflow and still fails the limit check in
        // ParseQuantifiers.
        if (value <= kMaxRepeatCount)
            value = value * 10 + (*ps.p - L'0');
        ++ps.p;
    }
    return true;
}

// Quantifiers after an atom; the library allows several in a row ("a**").
bool ParseQuantifiers(Parser& ps, int& atom)
{
    // Each quantifier wraps the node before it, so "a{2}*" becomes a Repeat over a Repeat, and
    // atom ends as the outermost one.
    while (!ps.AtEnd()) {
        wchar_t c = *ps.p;
        long min, max;
        if (c == L'*') {
            min = 0;
            max = kUnbounded;
            ++ps.p;
        } else if (c == L'+') {
            min = 1;
            max = kUnbounded;
            ++ps.p;
        } else if (c == L'?') {
            min = 0;
            max = 1;
            ++ps.p;
        } else if (c == L'{') {
            ++ps.p;
            if (!ReadCount(ps, min))
                return ps.Fail(RegexBuild::Invalid);
            // "{3}" keeps this value, "{3,5}" replaces it with 5, and "{3,}" replaces it with
            // kUnbounded.
            max = min;
            if (!ps.AtEnd() && *ps.p == L',') {
                ++ps.p;
                if (!ReadCount(ps, max))
                    max = kUnbounded;
            }
            if (ps.AtEnd() || *ps.p != L'}')
                return ps.Fail(RegexBuild::Invalid);
            ++ps.p;
            if (max != kUnbounded && max < min)
                return ps.Fail(RegexBuild::Invalid);
            if (min > kMaxRepeatCount || max > kMaxRepeatCount)
                return ps.Fail(RegexBuild::Unsupported);
        } else {
            return true;
        }
        Node node;
        node.kind = NodeKind::Repeat;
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
    if (ps.AtEnd())
        return false;
    wchar_t c = *ps.p;
    Node node;
    switch (c) {
    // The cursor stays on the character. ParseDisjunction consumes a "|", the group case below
    // consumes its ")", and BuildRegexProgram rejects one left over.
    case L'|':
    case L')':
        return false;
    case L'^':
        ++ps.p;
        node.kind = NodeKind::LineBegin;
        out = ps.Add(std::move(node));
        return true;
    case L'$':
        ++ps.p;
        node.kind = NodeKind::LineEnd;
        out = ps.Add(std::move(node));
        return true;
    // Reached when nothing repeatable stands before the quantifier: at the start of an
    // alternative, or after an assertion. "^*" and "\b+" fail here because assertions return
    // without calling ParseQuantifiers.
    case L'*': case L'+': case L'?': case L'{':
        return ps.Fail(RegexBuild::Invalid);
    case L'.':
        ++ps.p;
        node.kind = NodeKind::Any;
        out = ps.Add(std::move(node));
        break;
    case L'[':
        ++ps.p;
        if (!ParseBracket(ps, out))
            return false;
        break;
    case L'(': {
        ++ps.p;
        bool capture = true;
        bool lookahead = false;
        bool negate = false;
        if (!ps.AtEnd() && *ps.p == L'?') {
            ++ps.p;
            if (ps.AtEnd())
                return ps.Fail(RegexBuild::Invalid);
            wchar_t kind = *ps.p++;
            if (kind == L':')
                capture = false;
            else if (kind == L'=' || kind == L'!') {
                lookahead = true;
                negate = kind == L'!';
            } else
                return ps.Fail(RegexBuild::Invalid);
        }
        int group = 0;
        // The number is given before the body is parsed, so enclosing groups come first. "(?:" and
        // both lookahead forms get no number, though groups inside them still do.
        if (capture && !lookahead) {
            group = ++ps.groupCount;
            ps.openGroups.push_back(group);
            ps.closedGroups.push_back(false);
        }
        int body;
        if (!ParseDisjunction(ps, body))
            return false;
        if (ps.AtEnd() || *ps.p != L')')
            return ps.Fail(RegexBuild::Invalid);
        ++ps.p;
        // Marked closed only now, after the body, so a back-reference inside the group itself was
        // still refused.
        if (group != 0) {
            ps.openGroups.pop_back();
            ps.closedGroups[group - 1] = true;
        }
        node.kind = lookahead ? NodeKind::Lookahead : NodeKind::Group;
        node.index = group;
        node.negate = negate;
        node.children.push_back(body);
        out = ps.Add(std::move(node));
        if (lookahead)
            return true; // an assertion takes no quantifier
        break;
    }
    case L'\\': {
        ++ps.p;
        Escape e;
        if (!ReadEscape(ps, false, e))
            return false;
        if (e.kind == EscapeKind::WordBoundary || e.kind == EscapeKind::NotWordBoundary) {
            node.kind = e.kind == EscapeKind::WordBoundary ? NodeKind::WordBoundary : NodeKind::NotWordBoundary;
            out = ps.Add(std::move(node));
            return true;
        }
        if (e.kind == EscapeKind::ClassEscape) {
            out = AddClassEscapeNode(ps, e.ch);
        } else if (e.kind == EscapeKind::Backref) {
            // Only a group that is already closed may be referred to.
            if (e.number < 1 || e.number > ps.groupCount || !ps.closedGroups[e.number - 1])
                return ps.Fail(RegexBuild::Invalid);
            node.kind = NodeKind::Backref;
            node.index = static_cast<int>(e.number);
            // Makes BuildRegexProgram keep the capture and loop instructions that it would
            // otherwise turn into jumps.
            ps.program.hasBackrefs = true;
            out = ps.Add(std::move(node));
        } else {
            node.kind = NodeKind::Char;
            node.ch = e.ch;
            out = ps.Add(std::move(node));
        }
        break;
    }
    default:
        // Every remaining character is literal, including "]" and "}" when they stand outside a
        // bracket or count.
        ++ps.p;
        node.kind = NodeKind::Char;
        node.ch = c;
        out = ps.Add(std::move(node));
        break;
    }
    // Reached by atoms alone: a character, dot, class, group or back-reference. All other cases
    // have returned by now.
    return ParseQuantifiers(ps, out);
}

// ParseTerm returns false both at the end of the alternative and on an error, so the status
// decides which it was. An alternative without terms is valid.
bool ParseAlternative(Parser& ps, int& out)
{
    Node concat;
    concat.kind = NodeKind::Concat;
    int term;
    while (ParseTerm(ps, term))
        concat.children.push_back(term);
    if (ps.status != RegexBuild::Ok)
        return false;
    out = ps.Add(std::move(concat));
    return true;
}

bool ParseDisjunction(Parser& ps, int& out)
{
    Node alternation;
    alternation.kind = NodeKind::Alternation;
    int alternative;
    if (!ParseAlternative(ps, alternative))
        return false;
    alternation.children.push_back(alternative);
    while (!ps.AtEnd() && *ps.p == L'|') {
        ++ps.p;
        if (!ParseAlternative(ps, alternative))
            return false;
        alternation.children.push_back(alternative);
    }
    // A single alternative is passed on without a wrapper. An Alternation node therefore has at
    // least two children, and CollectLiteral and StartsAnchored can see through a plain group.
    if (alternation.children.size() == 1) {
        out = alternative;
        return true;
    }
    out = ps.Add(std::move(alternation));
    return true;
}

// True when the class accepts exactly one character. only may have been written even when the
// answer is false, so use it only after true.
bool SingleMember(const RegexClass& cls, wchar_t& only)
{
    if (cls.negate)
        return false;
    int members = 0;
    for (unsigned w = 0; w < 4; ++w) {
        for (unsigned bit = 0; bit < 32; ++bit) {
            if ((cls.ascii[w] >> bit) & 1) {
                only = static_cast<wchar_t>(w * 32 + bit);
                ++members;
            }
        }
    }
    // A single pair with equal ends is one character at or above 128. It counts along with the
    // bitmap members, so "[a\xE9]" has two and is refused.
    if (cls.ranges.size() == 2 && cls.ranges[0] == cls.ranges[1]) {
        only = cls.ranges[0];
        ++members;
    } else if (!cls.ranges.empty()) {
        return false;
    }
    return members == 1;
}

// Without back-references the captures and loop checks change no answer,
// so the simulation steps over them: each becomes a jump past the whole run.
void ThreadOverBookkeeping(RegexProgram& program)
{
    std::vector<RegexInst>& code = program.code;
    // Walks backwards so that target is the nearest later instruction that stays. With Save, Save,
    // Char at 0, 1 and 2, both Saves become jumps to 2. Instructions are replaced in place, so
    // addresses already patched elsewhere remain right. The closing Match must be present, or a
    // trailing Save would jump past the end.
    int target = static_cast<int>(code.size());
    for (int pc = static_cast<int>(code.size()) - 1; pc >= 0; --pc) {
        const RegexOp op = code[static_cast<size_t>(pc)].op;
        if (op == RegexOp::Save || op == RegexOp::ClearCaptures || op == RegexOp::LoopEnter ||
            op == RegexOp::LoopCheck) {
            code[static_cast<size_t>(pc)] = RegexInst{RegexOp::Jump, false, target, 0};
        } else {
            target = pc;
        }
    }
}

// Facts about a node that emitting asks again and again, worked out once
// (children always come before their parent in the node list).
struct NodeFacts {
    bool emitsNothing = false; // no instruction at all: a repetition of it is folded away
    bool canBeEmpty = false;   // may match the empty text: a loop over it needs the empty check
    // 0 means no groups inside. Groups are numbered by their opening parenthesis, so those within
    // one node are consecutive and this pair of bounds describes them exactly.
    int lowGroup = 0;          // the groups inside, for the per-iteration reset
    int highGroup = 0;
    long long size = 0;        // instructions it emits (saturated), known before emitting
};

// Two saturated sizes still add up far below the limit of long long, so sums need no overflow
// check of their own.
constexpr long long kSizeCeiling = 1LL << 40;

long long SaturatedAdd(long long a, long long b) { return std::min(kSizeCeiling, a + b); }
// Divides before multiplying, so the product is computed only when it is known to stay within the
// ceiling. Neither argument may be negative.
long long SaturatedTimes(long long count, long long each)
{
    return each != 0 && count > kSizeCeiling / each ? kSizeCeiling : std::min(kSizeCeiling, count * each);
}

std::vector<NodeFacts> StudyNodes(const std::vector<Node>& nodes)
{
    // One forward pass is enough, since the facts of every child are ready when its parent is
    // reached.
    std::vector<NodeFacts> facts(nodes.size());
    for (size_t n = 0; n < nodes.size(); ++n) {
        const Node& node = nodes[n];
        NodeFacts& f = facts[n];
        for (int child : node.children) {
            const NodeFacts& c = facts[static_cast<size_t>(child)];
            if (c.lowGroup != 0 && (f.lowGroup == 0 || c.lowGroup < f.lowGroup))
                f.lowGroup = c.lowGroup;
            f.highGroup = std::max(f.highGroup, c.highGroup);
        }
        if (node.kind == NodeKind::Group && node.index != 0) {
            if (f.lowGroup == 0 || node.index < f.lowGroup)
                f.lowGroup = node.index;
            f.highGroup = std::max(f.highGroup, node.index);
        }
        switch (node.kind) {
        case NodeKind::Empty:
            f.emitsNothing = true;
            f.canBeEmpty = true;
            break;
        case NodeKind::Char:
        case NodeKind::Any:
        case NodeKind::Class:
            break;
        // Starts from true and is cleared by any child that differs, so a Concat without children
        // emits nothing and matches the empty text.
        case NodeKind::Concat:
            f.emitsNothing = true;
            f.canBeEmpty = true;
            for (int child : node.children) {
                f.emitsNothing = f.emitsNothing && facts[static_cast<size_t>(child)].emitsNothing;
                f.canBeEmpty = f.canBeEmpty && facts[static_cast<size_t>(child)].canBeEmpty;
            }
            break;
        // emitsNothing stays false even when all alternatives are empty, because the Split and
        // Jump instructions are emitted regardless.
        case NodeKind::Alternation:
            for (int child : node.children)
                f.canBeEmpty = f.canBeEmpty || facts[static_cast<size_t>(child)].canBeEmpty;
            break;
        // A capturing group always emits its two Saves, so only a non-capturing one can vanish
        // along with its body.
        case NodeKind::Group:
            f.emitsNothing = node.index == 0 && facts[static_cast<size_t>(node.children[0])].emitsNothing;
            f.canBeEmpty = facts[static_cast<size_t>(node.children[0])].canBeEmpty;
            break;
        // With a max of 0, as in "a{0}", or a body without code, the whole repetition disappears.
        case NodeKind::Repeat:
            f.emitsNothing = node.max == 0 || facts[static_cast<size_t>(node.children[0])].emitsNothing;
            f.canBeEmpty = node.min == 0 || facts[static_cast<size_t>(node.children[0])].canBeEmpty;
            break;
        default:
            f.canBeEmpty = true; // assertions, lookaheads, back-references
            break;
        }
        // The same count the emitter below arrives at.
        switch (node.kind) {
        case NodeKind::Empty:
            break;
        case NodeKind::Concat:
            for (int child : node.children)
                f.size = SaturatedAdd(f.size, facts[static_cast<size_t>(child)].size);
            break;
        case NodeKind::Group:
            f.size = SaturatedAdd(facts[static_cast<size_t>(node.children[0])].size, node.index != 0 ? 2 : 0);
            break;
        case NodeKind::Alternation:
            // All alternatives but the last need a Split and a Jump: "a|b|c" takes 2 * 2 + 3 = 7
            // instructions.
            f.size = static_cast<long long>(node.children.size() - 1) * 2;
            for (int child : node.children)
                f.size = SaturatedAdd(f.size, facts[static_cast<size_t>(child)].size);
            break;
        case NodeKind::Lookahead:
            f.size = SaturatedAdd(facts[static_cast<size_t>(node.children[0])].size, 2);
            break;
        case NodeKind::Repeat: {
            if (f.emitsNothing)
                break;
            const NodeFacts& body = facts[static_cast<size_t>(node.children[0])];
            const long long clear = body.lowGroup != 0 ? 1 : 0;
            const long long check = body.canBeEmpty ? 2 : 0;
            // The mandatory copies, which carry no empty check. "a{2,4}" takes 2 * 1 here and 2 *
            // (1 + 1) below for the optional ones, 6 in all; "a*" takes 0 here and 2 + 1 = 3
            // below.
            f.size = SaturatedTimes(node.min, clear + body.size);
            if (node.max == kUnbounded)
                f.size = SaturatedAdd(f.size, SaturatedAdd(2 + clear + check, body.size));
            else if (node.max > node.min)
                f.size = SaturatedAdd(f.size, SaturatedTimes(node.max - node.min, SaturatedAdd(1 + clear + check, body.size)));
            break;
        }
        default:
            f.size = 1;
            break;
        }
    }
    return facts;
}

// Walks the nodes recursively and appends instructions. facts must come from this same node list.
// Any change to what a node emits needs the matching change to size in StudyNodes, since
// BuildRegexProgram refuses a program whose length differs.
struct Emitter {
    const std::vector<Node>& nodes;
    const std::vector<NodeFacts>& facts;
    RegexProgram& program;
    long long steps;
    size_t maxInstructions;
    // Stays set once raised. The code is incomplete from then on, and BuildRegexProgram returns
    // Unsupported.
    bool tooBig = false;

    // The address the next instruction will get.
    int Pc() const { return static_cast<int>(program.code.size()); }
    int Emit(RegexOp op, int x = 0, int y = 0, bool negate = false)
    {
        // When full, the returned address lies just past the code. Patch, PatchY and the Repeat
        // case recognise that and leave the code alone.
        if (program.code.size() >= maxInstructions) {
            tooBig = true;
            return Pc();
        }
        program.code.push_back(RegexInst{op, negate, x, y});
        return Pc() - 1;
    }
    void Patch(int pc, int x) { if (pc < Pc()) program.code[pc].x = x; }
    void PatchY(int pc, int y) { if (pc < Pc()) program.code[pc].y = y; }

    // Emits one copy of a loop body. Captures of the groups inside are cleared first, so a
    // back-reference cannot see text from an earlier iteration; for groups 1 to 2 that is slots 2
    // to 5. LoopEnter and LoopCheck must name the same register.
    void EmitIteration(int body, int loopRegister, int lowGroup, int highGroup, bool checkEmpty)
    {
        if (lowGroup != 0)
            Emit(RegexOp::ClearCaptures, lowGroup * 2, highGroup * 2 + 1);
        if (checkEmpty)
            Emit(RegexOp::LoopEnter, loopRegister);
        EmitNode(body);
        if (checkEmpty)
            Emit(RegexOp::LoopCheck, loopRegister);
    }

    void EmitNode(int n)
    {
        // Each visit is charged, so a body that emits little but is copied
        // many times still ends the compile.
        if (tooBig || ++steps > kMaxCompileSteps) {
            tooBig = true;
            return;
        }
        const Node& node = nodes[n];
        if (facts[static_cast<size_t>(n)].emitsNothing)
            return;
        switch (node.kind) {
        case NodeKind::Empty: break;
        case NodeKind::Char: Emit(RegexOp::Char, node.ch); break;
        case NodeKind::Any: Emit(RegexOp::Any); break;
        case NodeKind::Class: Emit(RegexOp::Class, node.index); break;
        case NodeKind::LineBegin: Emit(RegexOp::LineBegin); break;
        case NodeKind::LineEnd: Emit(RegexOp::LineEnd); break;
        case NodeKind::WordBoundary: Emit(RegexOp::WordBoundary); break;
        case NodeKind::NotWordBoundary: Emit(RegexOp::NotWordBoundary); break;
        case NodeKind::Backref: Emit(RegexOp::Backref, node.index); break;
        case NodeKind::Concat:
            for (int child : node.children)
                EmitNode(child);
            break;
        // Group g owns slots 2g and 2g + 1, its start and its end, so group 1 uses 2 and 3. No
        // group writes slots 0 and 1.
        case NodeKind::Group:
            if (node.index != 0)
                Emit(RegexOp::Save, node.index * 2);
            EmitNode(node.children[0]);
            if (node.index != 0)
                Emit(RegexOp::Save, node.index * 2 + 1);
            break;
        // The Split gets the current alternative in x and the next in y, and each Jump leads past
        // the last one. "a|b" becomes 0 Split 1, 3; 1 Char a; 2 Jump 4; 3 Char b. The jump targets
        // are patched last, when the end is known.
        case NodeKind::Alternation: {
            std::vector<int> jumps;
            for (size_t i = 0; i < node.children.size(); ++i) {
                int split = -1;
                if (i + 1 < node.children.size())
                    split = Emit(RegexOp::Split, Pc() + 1, 0);
                EmitNode(node.children[i]);
                if (i + 1 < node.children.size()) {
                    jumps.push_back(Emit(RegexOp::Jump));
                    PatchY(split, Pc());
                }
            }
            for (int jump : jumps)
                Patch(jump, Pc());
            break;
        }
        case NodeKind::Lookahead: {
            // The body follows directly and ends in its own Match; x is patched to the instruction
            // after that, where the outer expression goes on. The number is taken on each visit,
            // so copies made by a repetition get separate ones.
            int look = Emit(RegexOp::Lookahead, 0, program.lookaheads++, node.negate);
            EmitNode(node.children[0]);
            Emit(RegexOp::Match);
            Patch(look, Pc());
            break;
        }
        case NodeKind::Repeat: {
            int body = node.children[0];
            const NodeFacts& f = facts[static_cast<size_t>(body)];
            const int lowGroup = f.lowGroup, highGroup = f.highGroup;
            const bool checkEmpty = f.canBeEmpty;
            // Mandatory iterations are written out in full. Register 0 is a dummy here, because
            // without the empty check no loop instruction is emitted.
            for (int i = 0; i < node.min && !tooBig; ++i)
                EmitIteration(body, 0, lowGroup, highGroup, false);
            // The Split decides before each pass and the Jump returns to it: "a*" is 0 Split 1, 3;
            // 1 Char a; 2 Jump 0. The lazy form swaps x and y, so leaving the loop comes first.
            // "a+" is one mandatory copy followed by this loop.
            if (node.max == kUnbounded) {
                int loopRegister = checkEmpty ? program.loopRegisters++ : 0;
                int split = Emit(RegexOp::Split);
                int first = Pc();
                EmitIteration(body, loopRegister, lowGroup, highGroup, checkEmpty);
                Emit(RegexOp::Jump, split);
                int exit = Pc();
                // False when the Split did not fit, in which case split is an address past the
                // code.
                if (split < exit) {
                    program.code[split].x = node.greedy ? first : exit;
                    program.code[split].y = node.greedy ? exit : first;
                }
            } else if (node.max > node.min) {
                // The optional copies run one after another and can share a register. Each Split
                // that declines leaves for the common exit, skipping the copies behind it:
                // "a{0,2}" is 0 Split 1, 4; 1 Char a; 2 Split 3, 4; 3 Char a.
                int loopRegister = checkEmpty ? program.loopRegisters++ : 0;
                std::vector<int> splits;
                for (int i = node.min; i < node.max && !tooBig; ++i) {
                    splits.push_back(Emit(RegexOp::Split));
                    EmitIteration(body, loopRegister, lowGroup, highGroup, checkEmpty);
                }
                int exit = Pc();
                for (int split : splits) {
                    if (split >= Pc())
                        continue;
                    program.code[split].x = node.greedy ? split + 1 : exit;
                    program.code[split].y = node.greedy ? exit : split + 1;
                }
            }
            break;
        }
        }
    }
};

// A run of characters that every match contains, found along the top-level
// sequence (through groups of one alternative). Used only to reject a text
// quickly, so it never changes an answer.
void CollectLiteral(const std::vector<Node>& nodes, int n, std::wstring& run, std::wstring& best)
{
    const Node& node = nodes[n];
    // Ends the current run and keeps it if it is longer than the best so far; on a tie the earlier
    // one stays. A run still open when the walk finishes is left for the caller to compare.
    auto close = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    switch (node.kind) {
    case NodeKind::Char:
        run.push_back(node.ch);
        break;
    case NodeKind::Concat:
        for (int child : node.children)
            CollectLiteral(nodes, child, run, best);
        break;
    case NodeKind::Group:
        CollectLiteral(nodes, node.children[0], run, best);
        break;
    case NodeKind::Lookahead:
        // What a positive lookahead needs is in the text too; either way the
        // characters around it stay adjacent.
        if (!node.negate) {
            // Separate strings, because the lookahead's text overlaps what follows it and must not
            // be appended to the outer run.
            std::wstring innerRun, innerBest;
            CollectLiteral(nodes, node.children[0], innerRun, innerBest);
            if (innerRun.size() > innerBest.size())
                innerBest = innerRun;
            if (innerBest.size() > best.size())
                best = innerBest;
        }
        break;
    case NodeKind::Empty:
    case NodeKind::LineBegin:
    case NodeKind::LineEnd:
    case NodeKind::WordBoundary:
    case NodeKind::NotWordBoundary:
        break; // zero width: the characters around it stay adjacent
    case NodeKind::Repeat:
        // At least one copy is certain, so the character extends the run. "ab{3}c" gives "abbbc",
        // whereas "ab+c" gives "ab" and then starts again with "c", since the number of b's is
        // unknown.
        if (node.min >= 1 && nodes[node.children[0]].kind == NodeKind::Char) {
            wchar_t c = nodes[node.children[0]].ch;
            // An exact count keeps the run going after it; otherwise one copy ends it.
            int copies = node.max == node.min && node.min <= 64 ? node.min : 1;
            run.append(static_cast<size_t>(copies), c);
            if (copies != node.max)
                close();
            break;
        }
        close();
        break;
    // A dot, a class, an alternation or a back-reference has no fixed text, so the run cannot
    // continue across it.
    default:
        close();
        break;
    }
}

// Characters in sequence, through groups, and nothing else.
bool PlainText(const std::vector<Node>& nodes, int n)
{
    const Node& node = nodes[n];
    switch (node.kind) {
    // When the whole tree passes, CollectLiteral never closes its run, so requiredLiteral is the
    // complete text of the expression. An empty expression passes too, as a Concat without
    // children.
    case NodeKind::Char:
    case NodeKind::Empty:
        return true;
    case NodeKind::Group:
        return PlainText(nodes, node.children[0]);
    case NodeKind::Concat:
        for (int child : node.children) {
            if (!PlainText(nodes, child))
                return false;
        }
        return true;
    default:
        return false;
    }
}

// True only when every way to match begins with "^". False makes no claim: "\b^a" gives false,
// because just the first item of a sequence is examined.
bool StartsAnchored(const std::vector<Node>& nodes, int n)
{
    const Node& node = nodes[n];
    switch (node.kind) {
    case NodeKind::LineBegin:
        return true;
    case NodeKind::Concat:
        return !node.children.empty() && StartsAnchored(nodes, node.children[0]);
    case NodeKind::Group:
        return StartsAnchored(nodes, node.children[0]);
    // One alternative without the anchor is enough to lose the property: "^a|^b" is anchored,
    // "^a|b" is not.
    case NodeKind::Alternation:
        for (int child : node.children) {
            if (!StartsAnchored(nodes, child))
                return false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace

// Parses, measures, emits, then derives the search shortcuts from the same nodes. Invalid means a
// syntax error, Unsupported a construct or size not handled here. The old contents of program are
// discarded first, and after anything but Ok it may be partly filled and must not be searched.
RegexBuild BuildRegexProgram(const wchar_t* pattern, size_t length, RegexProgram& program, size_t maxInstructions)
{
    program = RegexProgram();
    Parser ps(pattern, pattern + length, program);
    ps.nodes.reserve(length + 2);
    int root;
    if (!ParseDisjunction(ps, root))
        return ps.status == RegexBuild::Ok ? RegexBuild::Invalid : ps.status;
    if (!ps.AtEnd())
        return RegexBuild::Invalid; // an unmatched ')'
    // Two slots for each group plus the pair 0 and 1, so two groups need 6.
    program.captureSlots = (ps.groupCount + 1) * 2;

    // Comes after the syntax checks, so that a malformed pattern stays Invalid, and before the
    // loop below, which would otherwise follow the placeholder class indices AddClass returns when
    // over budget.
    if (ps.overBudget)
        return RegexBuild::Unsupported;
    // "[a]" is "a": cheaper to search, and part of the text every match holds.
    for (Node& node : ps.nodes) {
        // Has to run before emitting and before CollectLiteral, which both look at the node kind.
        // The class stays in program.classes, so the indices held by other nodes remain valid.
        wchar_t only = 0;
        if (node.kind == NodeKind::Class && SingleMember(program.classes[static_cast<size_t>(node.index)], only)) {
            node.kind = NodeKind::Char;
            node.ch = only;
        }
    }
    const std::vector<NodeFacts> facts = StudyNodes(ps.nodes);
    // Too large is known before a single instruction is emitted.
    if (facts[static_cast<size_t>(root)].size + 1 > static_cast<long long>(std::min(maxInstructions, kMaxInstructions)))
        return RegexBuild::Unsupported;
    Emitter emitter{ps.nodes, facts, program, ps.steps, std::min(maxInstructions, kMaxInstructions)};
    emitter.EmitNode(root);
    // The size check below counts this instruction as the extra 1, and ThreadOverBookkeeping needs
    // it as the final target.
    emitter.Emit(RegexOp::Match);
    if (emitter.tooBig)
        return RegexBuild::Unsupported;
    // The count above and the emitter agree.
    if (static_cast<long long>(program.code.size()) != facts[static_cast<size_t>(root)].size + 1)
        return RegexBuild::Unsupported;
    // With back-references the captured text decides what matches, so the bookkeeping instructions
    // have to stay.
    if (!program.hasBackrefs)
        ThreadOverBookkeeping(program);
    program.code.shrink_to_fit();
    program.classes.shrink_to_fit();

    std::wstring run, best;
    CollectLiteral(ps.nodes, root, run, best);
    // The last run is still open when the walk ends; for "a+bcd" that is "bcd", which beats the
    // closed "a".
    if (run.size() > best.size())
        best = run;
    program.requiredLiteral = best;
    program.anchoredStart = StartsAnchored(ps.nodes, root);
    program.literalOnly = PlainText(ps.nodes, root);
    return RegexBuild::Ok;
}

namespace {

// Owns one table through a pointer, so the bits keep their address when the vector of tables
// grows. Callers hold on to that address.
struct TraitTable {
    RegexMask mask;
    std::unique_ptr<uint32_t[]> bits;
};

// The library's traits asked once per character and class; a keyword
// asks only the bits afterwards.
const uint32_t* BuildTraitTable(RegexMask mask)
{
    // The trailing parentheses zero the array, and the loop below then only has to set bits.
    std::unique_ptr<uint32_t[]> bits(new uint32_t[kRegexTableWords]());
    std::regex_traits<wchar_t> traits;
    for (unsigned c = 0; c < kRegexCharacters; ++c) {
        if (traits.isctype(static_cast<wchar_t>(c), mask))
            bits[c >> 5] |= 1u << (c & 31);
    }
    static std::vector<TraitTable> tables;
    tables.push_back(TraitTable{mask, std::move(bits)});
    return tables.back().bits.get();
}

} // namespace

// Finds the table for a mask, building it on first use. The same mask always gives the same
// pointer, which AddClass depends on to drop duplicates. The tables are kept until the program
// exits, so callers do not free them.
const uint32_t* RegexTraitTable(RegexMask mask)
{
    static std::vector<std::pair<RegexMask, const uint32_t*>> known;
    for (const auto& entry : known) {
        if (entry.first == mask)
            return entry.second;
    }
    const uint32_t* table = BuildTraitTable(mask);
    known.emplace_back(mask, table);
    return table;
}

// Expects d, w or s in lower case; any letter other than d and w shares the third slot.
// AddClassEscape lower-cases D, S and W before calling.
const uint32_t* RegexEscapeTable(wchar_t letter)
{
    static const uint32_t* digit = nullptr;
    static const uint32_t* word = nullptr;
    static const uint32_t* space = nullptr;
    const uint32_t** slot = letter == L'd' ? &digit : letter == L'w' ? &word : &space;
    if (!*slot) {
        std::regex_traits<wchar_t> traits;
        // The traits accept these single letters as class names, so escapes and named classes end
        // up in the same set of tables.
        const wchar_t name[] = {letter, 0};
        *slot = RegexTraitTable(traits.lookup_classname(name, name + 1));
    }
    return *slot;
}

bool RegexIsWordChar(wchar_t c)
{
    static const uint32_t* word = RegexEscapeTable(L'w');
    const unsigned u = static_cast<unsigned>(c);
    // A character past the end of the table is not a word character; the bound is tested before
    // the word is read.
    return u < kRegexCharacters && ((word[u >> 5] >> (u & 31)) & 1);
}

// Works out plain membership first and applies negate once at the end, so characters outside every
// range are accepted by a negated class.
bool RegexClassHas(const RegexClass& cls, wchar_t c)
{
    const unsigned u = static_cast<unsigned>(c);
    bool member;
    if (u < 128) {
        member = (cls.ascii[u >> 5] >> (u & 31)) & 1;
    } else {
        // The last range that starts at or below c.
        size_t low = 0, high = cls.ranges.size() / 2;
        // Pairs before low start at or below u, and pairs from high on start above it. With pairs
        // 0x80-0x90 and 0x100-0x110 and u = 0x105, middle is 1, low becomes 2 and the loop ends.
        while (low < high) {
            const size_t middle = (low + high) / 2;
            if (static_cast<unsigned>(cls.ranges[middle * 2]) <= u)
                low = middle + 1;
            else
                high = middle;
        }
        // low now counts the pairs that start at or below u, so the candidate is pair low - 1 and
        // its end sits at low * 2 - 1. In the example that is index 3, 0x110, so 0x105 is a
        // member. A low of 0 means u lies before all of them.
        member = low > 0 && u <= static_cast<unsigned>(cls.ranges[low * 2 - 1]);
    }
    return member != cls.negate;
}
