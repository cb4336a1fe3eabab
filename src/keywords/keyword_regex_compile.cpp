// Parser and code generator for regular-expression keywords. It reads the
// ECMAScript grammar the way the standard library's std::wregex reads it
// (which constructs are errors, how brackets, ranges and escapes are taken),
// so that the two agree on what a keyword means.
#include "keywords/keyword_regex_program.h"

#include <regex>

namespace {

// Bounds that keep one keyword's program small enough to search fast (and
// 1024 of them in memory at once). Only counted repetitions such as
// "a{1000}{30}" get this far; such a keyword gives up instead.
constexpr size_t kMaxInstructions = 10000;
constexpr long kMaxRepeatCount = 100000;
constexpr int kUnbounded = -1;

enum class NodeKind { Empty, Char, Any, Class, Group, Concat, Alternation, Repeat, LineBegin, LineEnd,
                      WordBoundary, NotWordBoundary, Lookahead, Backref };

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

struct Parser {
    const wchar_t* p;
    const wchar_t* end;
    RegexProgram& program;
    std::vector<Node> nodes;
    int groupCount = 0;
    std::vector<int> openGroups;
    std::vector<bool> closedGroups;
    RegexBuild status = RegexBuild::Ok;

    Parser(const wchar_t* begin, const wchar_t* finish, RegexProgram& target)
        : p(begin), end(finish), program(target)
    {
    }
    bool Fail(RegexBuild why)
    {
        if (status == RegexBuild::Ok)
            status = why;
        return false;
    }
    bool AtEnd() const { return p == end; }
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
struct Escape {
    EscapeKind kind = EscapeKind::Char;
    wchar_t ch = 0;     // the character, or the class letter d D s S w W
    long number = 0;    // back-reference
};

bool ReadEscape(Parser& ps, bool inBracket, Escape& out)
{
    if (ps.AtEnd())
        return ps.Fail(RegexBuild::Invalid);
    wchar_t c = *ps.p++;
    switch (c) {
    case L'0': out.ch = L'\0'; return true;
    case L'f': out.ch = L'\f'; return true;
    case L'n': out.ch = L'\n'; return true;
    case L'r': out.ch = L'\r'; return true;
    case L't': out.ch = L'\t'; return true;
    case L'v': out.ch = L'\v'; return true;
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
    if (IsAsciiDigit(c)) {
        long n = c - L'0';
        while (!ps.AtEnd() && IsAsciiDigit(*ps.p)) {
            if (n < 1000000)
                n = n * 10 + (*ps.p - L'0');
            ++ps.p;
        }
        out.kind = EscapeKind::Backref;
        out.number = n;
        return true;
    }
    out.ch = c;
    return true;
}

void AddAscii(RegexClass& cls, wchar_t c) { cls.ascii[c >> 5] |= 1u << (c & 31); }

void AddRange(RegexClass& cls, wchar_t low, wchar_t high)
{
    for (unsigned c = low; c <= high && c < 128; ++c)
        AddAscii(cls, static_cast<wchar_t>(c));
    if (high >= 128) {
        cls.ranges.push_back(low < 128 ? wchar_t(128) : low);
        cls.ranges.push_back(high);
    }
}

void AddClassEscape(RegexClass& cls, wchar_t letter)
{
    switch (letter) {
    case L'd': cls.digit = true; break;
    case L'D': cls.notDigit = true; break;
    case L's': cls.space = true; break;
    case L'S': cls.notSpace = true; break;
    case L'w': cls.word = true; break;
    default: cls.notWord = true; break;
    }
}

// The ASCII part of a class is a bitmap; fold the escapes into it.
void FinishClass(RegexClass& cls)
{
    RegexClass probe = cls;
    for (wchar_t c = 0; c < 128; ++c) {
        if (RegexClassHasRaw(probe, c))
            AddAscii(cls, c);
    }
}

// "[:name:]", "[.name.]" or "[=name=]" after the opening "[" and its marker.
bool ReadBracketName(Parser& ps, wchar_t marker, std::wstring& name)
{
    while (true) {
        if (ps.AtEnd())
            return ps.Fail(RegexBuild::Invalid);
        if (*ps.p == marker && ps.p + 1 != ps.end && ps.p[1] == L']') {
            ps.p += 2;
            return true;
        }
        name.push_back(*ps.p++);
    }
}

bool ParseBracket(Parser& ps, int& nodeOut)
{
    RegexClass cls;
    if (!ps.AtEnd() && *ps.p == L'^') {
        cls.negate = true;
        ++ps.p;
    }
    enum class Last { None, Char, Class } last = Last::None;
    wchar_t lastChar = 0;
    auto flush = [&] {
        if (last == Last::Char)
            AddRange(cls, lastChar, lastChar);
    };
    // One bracket item: a character (token 'c'), a class ('k'), a dash ('-'), the end (']').
    auto next = [&](wchar_t& ch) -> wchar_t {
        if (ps.AtEnd()) {
            ps.Fail(RegexBuild::Invalid);
            return 0;
        }
        wchar_t c = *ps.p++;
        if (c == L'-')
            return L'-';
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
                if (marker != L':') {
                    ps.Fail(RegexBuild::Unsupported);
                    return 0;
                }
                std::regex_traits<wchar_t> traits;
                auto mask = traits.lookup_classname(name.data(), name.data() + name.size(), false);
                if (mask == std::regex_traits<wchar_t>::char_class_type()) {
                    ps.Fail(RegexBuild::Invalid);
                    return 0;
                }
                cls.namedClasses.push_back(mask);
                return L'k';
            }
            ch = L'[';
            return L'c';
        }
        if (c == L'\\') {
            Escape e;
            if (!ReadEscape(ps, true, e))
                return 0;
            if (e.kind == EscapeKind::Char) {
                ch = e.ch;
                return L'c';
            }
            if (e.kind == EscapeKind::ClassEscape) {
                AddClassEscape(cls, e.ch);
                return L'k';
            }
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
            const wchar_t* before = ps.p;
            wchar_t ch2 = 0;
            wchar_t token2 = next(ch2);
            if (token2 == 0)
                return false;
            if (token2 == L']') {
                flush();
                AddRange(cls, L'-', L'-');
                break;
            }
            if (last == Last::Class)
                return ps.Fail(RegexBuild::Invalid);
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
                ps.p = before;
                last = Last::Char;
                lastChar = L'-';
            }
        }
    }
    FinishClass(cls);
    ps.program.classes.push_back(std::move(cls));
    Node node;
    node.kind = NodeKind::Class;
    node.index = static_cast<int>(ps.program.classes.size() - 1);
    nodeOut = ps.Add(std::move(node));
    return true;
}

int AddClassEscapeNode(Parser& ps, wchar_t letter)
{
    RegexClass cls;
    if (letter == L'D' || letter == L'S' || letter == L'W') {
        cls.negate = true;
        letter = static_cast<wchar_t>(letter - L'A' + L'a');
    }
    AddClassEscape(cls, letter);
    FinishClass(cls);
    ps.program.classes.push_back(std::move(cls));
    Node node;
    node.kind = NodeKind::Class;
    node.index = static_cast<int>(ps.program.classes.size() - 1);
    return ps.Add(std::move(node));
}

bool ParseDisjunction(Parser& ps, int& out);

// A count inside "{...}".
bool ReadCount(Parser& ps, long& value)
{
    if (ps.AtEnd() || !IsAsciiDigit(*ps.p))
        return false;
    value = 0;
    while (!ps.AtEnd() && IsAsciiDigit(*ps.p)) {
        if (value <= kMaxRepeatCount)
            value = value * 10 + (*ps.p - L'0');
        ++ps.p;
    }
    return true;
}

// Quantifiers after an atom; the library allows several in a row ("a**").
bool ParseQuantifiers(Parser& ps, int& atom)
{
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
        ++ps.p;
        node.kind = NodeKind::Char;
        node.ch = c;
        out = ps.Add(std::move(node));
        break;
    }
    return ParseQuantifiers(ps, out);
}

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
    if (alternation.children.size() == 1) {
        out = alternative;
        return true;
    }
    out = ps.Add(std::move(alternation));
    return true;
}

struct Emitter {
    const std::vector<Node>& nodes;
    RegexProgram& program;
    bool tooBig = false;

    int Pc() const { return static_cast<int>(program.code.size()); }
    int Emit(RegexOp op, int x = 0, int y = 0, bool negate = false)
    {
        if (program.code.size() >= kMaxInstructions) {
            tooBig = true;
            return Pc();
        }
        program.code.push_back(RegexInst{op, negate, x, y});
        return Pc() - 1;
    }
    void Patch(int pc, int x) { if (pc < Pc()) program.code[pc].x = x; }
    void PatchY(int pc, int y) { if (pc < Pc()) program.code[pc].y = y; }

    // Lowest and highest group number inside a node, for the per-iteration reset.
    void GroupSpan(int n, int& low, int& high) const
    {
        const Node& node = nodes[n];
        if (node.kind == NodeKind::Group && node.index != 0) {
            if (low == 0 || node.index < low)
                low = node.index;
            if (node.index > high)
                high = node.index;
        }
        for (int child : node.children)
            GroupSpan(child, low, high);
    }

    // Whether a node can match the empty text; only such loop bodies need the empty check.
    bool CanBeEmpty(int n) const
    {
        const Node& node = nodes[n];
        switch (node.kind) {
        case NodeKind::Char:
        case NodeKind::Any:
        case NodeKind::Class:
            return false;
        case NodeKind::Concat:
            for (int child : node.children) {
                if (!CanBeEmpty(child))
                    return false;
            }
            return true;
        case NodeKind::Alternation:
            for (int child : node.children) {
                if (CanBeEmpty(child))
                    return true;
            }
            return false;
        case NodeKind::Group:
            return CanBeEmpty(node.children[0]);
        case NodeKind::Repeat:
            return node.min == 0 || CanBeEmpty(node.children[0]);
        default:
            return true; // assertions, lookaheads, back-references
        }
    }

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
        if (tooBig)
            return;
        const Node& node = nodes[n];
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
        case NodeKind::Group:
            if (node.index != 0)
                Emit(RegexOp::Save, node.index * 2);
            EmitNode(node.children[0]);
            if (node.index != 0)
                Emit(RegexOp::Save, node.index * 2 + 1);
            break;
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
            int look = Emit(RegexOp::Lookahead, 0, program.lookaheads++, node.negate);
            EmitNode(node.children[0]);
            Emit(RegexOp::Match);
            Patch(look, Pc());
            break;
        }
        case NodeKind::Repeat: {
            int body = node.children[0];
            int lowGroup = 0, highGroup = 0;
            GroupSpan(body, lowGroup, highGroup);
            const bool checkEmpty = CanBeEmpty(body);
            for (int i = 0; i < node.min && !tooBig; ++i)
                EmitIteration(body, 0, lowGroup, highGroup, false);
            if (node.max == kUnbounded) {
                int loopRegister = program.loopRegisters++;
                int split = Emit(RegexOp::Split);
                int first = Pc();
                EmitIteration(body, loopRegister, lowGroup, highGroup, checkEmpty);
                Emit(RegexOp::Jump, split);
                int exit = Pc();
                if (split < exit) {
                    program.code[split].x = node.greedy ? first : exit;
                    program.code[split].y = node.greedy ? exit : first;
                }
            } else if (node.max > node.min) {
                int loopRegister = program.loopRegisters++;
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
    case NodeKind::Empty:
    case NodeKind::LineBegin:
    case NodeKind::LineEnd:
    case NodeKind::WordBoundary:
    case NodeKind::NotWordBoundary:
    case NodeKind::Lookahead:
        break; // zero width: the characters around it stay adjacent
    case NodeKind::Repeat:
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
    default:
        close();
        break;
    }
}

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

RegexBuild BuildRegexProgram(const wchar_t* pattern, size_t length, RegexProgram& program)
{
    program = RegexProgram();
    Parser ps(pattern, pattern + length, program);
    ps.nodes.reserve(length + 2);
    int root;
    if (!ParseDisjunction(ps, root))
        return ps.status == RegexBuild::Ok ? RegexBuild::Invalid : ps.status;
    if (!ps.AtEnd())
        return RegexBuild::Invalid; // an unmatched ')'
    program.captureSlots = (ps.groupCount + 1) * 2;

    Emitter emitter{ps.nodes, program, false};
    emitter.EmitNode(root);
    emitter.Emit(RegexOp::Match);
    if (emitter.tooBig)
        return RegexBuild::Unsupported;

    std::wstring run, best;
    CollectLiteral(ps.nodes, root, run, best);
    if (run.size() > best.size())
        best = run;
    program.requiredLiteral = best;
    program.anchoredStart = StartsAnchored(ps.nodes, root);
    return RegexBuild::Ok;
}
