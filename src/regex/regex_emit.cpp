// Program emission and analysis for regular expressions: the parse
// tree studied once, emitted into instructions (its size known before the
// first one), and the facts a search uses to skip work: the text every match
// holds, a start anchor, an expression of plain text.
#include "regex/regex_program.h"

#include <wchar.h>

#include <algorithm>
#include <string>
#include <vector>

#include "regex/regex_classes.h"
#include "regex/regex_tree.h"

namespace {

// Bounds that keep one expression's program small enough to search fast (and
// 1024 of them in memory at once). Only counted repetitions such as
// "a{1000}{30}" get this far; such an expression gives up instead.
constexpr size_t kMaxInstructions = 10000;

// Without back-references the captures and loop checks change no answer,
// so the simulation steps over them: each becomes a jump past the whole run.
void ThreadOverBookkeeping(RegexProgram& program)
{
    std::vector<RegexInst>& code = program.code;
    // Walking from the end keeps target at the nearest later instruction that does real work. With
    // Save at 3, ClearCaptures at 4 and Char at 5, target is 5 when 4 and then 3 are reached, so
    // both become a jump straight to 5.
    int target = static_cast<int>(code.size());
    for (int pc = static_cast<int>(code.size()) - 1; pc >= 0; --pc) {
        const RegexOp op = code[static_cast<size_t>(pc)].op;
        if (op == RegexOp::Save || op == RegexOp::ClearCaptures || op == RegexOp::LoopEnter ||
            op == RegexOp::LoopCheck) {
            // The jump replaces the instruction in place, so the code keeps its length and the
            // addresses already held by splits, jumps and lookaheads stay right.
            code[static_cast<size_t>(pc)] = RegexInst{RegexOp::Jump, false, target, 0};
        } else {
            target = pc;
        }
    }
}

void AddFirstBit(RegexProgram& program, unsigned bit)
{
    program.firstSet[bit >> 5] |= 1u << (bit & 31);
}

// Characters above 127 are filed one by one up to this many per program;
// past it every bit above is set, which is only less precise.
constexpr int kFirstCharactersFiled = 4096;

void AddFirstCharacters(RegexProgram& program, const RegexClass& cls, int& filed)
{
    for (int word = 0; word < 4; ++word) {
        program.firstSet[word] |= cls.negate ? ~cls.ascii[word] : cls.ascii[word];
    }
    bool allAbove = false;
    if (cls.negate) {
        // Nothing above 127 only when the ranges cover all of it.
        unsigned long long next = 128;
        for (size_t r = 0; r + 1 < cls.ranges.size(); r += 2) {
            if (static_cast<unsigned long long>(static_cast<unsigned>(cls.ranges[r])) > next) {
                break;
            }
            next = std::max(next, static_cast<unsigned long long>(static_cast<unsigned>(cls.ranges[r + 1])) + 1);
        }
        allAbove = next <= static_cast<unsigned long long>(static_cast<unsigned>(WCHAR_MAX));
    } else {
        for (size_t r = 0; r + 1 < cls.ranges.size() && !allAbove; r += 2) {
            const unsigned low = static_cast<unsigned>(cls.ranges[r]);
            const unsigned high = static_cast<unsigned>(cls.ranges[r + 1]);
            filed += static_cast<int>(high - low) + 1;
            if (high - low >= 127 || filed > kFirstCharactersFiled) {
                allAbove = true;
                break;
            }
            for (unsigned c = low; c <= high; ++c) {
                AddFirstBit(program, 128 + (c & 127));
            }
        }
    }
    if (allAbove) {
        for (int word = 4; word < 8; ++word) {
            program.firstSet[word] = ~0u;
        }
    }
}

// What the first character of a match can be: every instruction that can
// consume first, reached from the start over the steps that consume
// nothing (assertions taken as holding, lookahead bodies left out, as they
// do not consume for the match). None when a match may consume nothing at
// first (the end is reached, or a back-reference stands first).
void StudyFirstCharacters(RegexProgram& program)
{
    const std::vector<RegexInst>& code = program.code;
    std::vector<unsigned char> seen(code.size(), 0);
    std::vector<unsigned char> classSeen(program.classes.size(), 0);
    int filed = 0;
    std::vector<int> stack(1, 0);
    bool usable = true;
    while (!stack.empty() && usable) {
        const int pc = stack.back();
        stack.pop_back();
        if (pc < 0 || static_cast<size_t>(pc) >= code.size() || seen[static_cast<size_t>(pc)]) {
            continue;
        }
        seen[static_cast<size_t>(pc)] = 1;
        const RegexInst& inst = code[static_cast<size_t>(pc)];
        switch (inst.op) {
        case RegexOp::Char:
            AddFirstBit(program, static_cast<unsigned>(inst.x) < 128 ? static_cast<unsigned>(inst.x)
                                                                        : 128 + (static_cast<unsigned>(inst.x) & 127));
            break;
        case RegexOp::Class:
            if (!classSeen[static_cast<size_t>(inst.x)]) {
                classSeen[static_cast<size_t>(inst.x)] = 1;
                AddFirstCharacters(program, program.classes[static_cast<size_t>(inst.x)], filed);
            }
            break;
        case RegexOp::Split:
            stack.push_back(inst.y);
            stack.push_back(inst.x);
            break;
        case RegexOp::Jump:
        case RegexOp::Lookahead:
            stack.push_back(inst.x);
            break;
        case RegexOp::Any:
        case RegexOp::Backref:
        case RegexOp::Match:
            usable = false;
            break;
        default:
            stack.push_back(pc + 1);
            break;
        }
    }
    bool everything = true;
    for (uint32_t word : program.firstSet) {
        everything = everything && word == ~0u;
    }
    program.hasFirstSet = usable && !everything;
    if (!program.hasFirstSet) {
        std::fill(program.firstSet, program.firstSet + 8, 0u);
    }
}

// Facts about a node that emitting asks again and again, worked out once
// (children always come before their parent in the node list).
struct NodeFacts {
    bool emitsNothing = false;  // no instruction at all: a repetition of it is folded away
    bool canBeEmpty = false;    // may match the empty text: a loop over it needs the empty check
    // 0 means no capturing group inside, since index 0 marks a group that does not capture.
    int lowGroup = 0;           // the groups inside, for the per-iteration reset
    int highGroup = 0;
    long long size = 0;  // instructions it emits (saturated), known before emitting
};

// Far above kMaxInstructions, so a saturated size still fails the size check in BuildFromTree, and
// far enough below the range of long long that two saturated sizes can be added without overflow.
constexpr long long kSizeCeiling = 1LL << 40;

long long SaturatedAdd(long long a, long long b)
{
    return std::min(kSizeCeiling, a + b);
}
// The division tests the product before it is formed, so the multiplication cannot overflow; a
// zero size is sorted out first to keep the division valid.
long long SaturatedTimes(long long count, long long each)
{
    return each != 0 && count > kSizeCeiling / each ? kSizeCeiling : std::min(kSizeCeiling, count * each);
}

// One forward pass is enough because the facts of a node's children are final when the node is
// reached. The sizes must mirror Emitter::EmitNode instruction for instruction: BuildFromTree
// refuses a keyword when the two disagree, so a change to one needs the same change in the other.
std::vector<NodeFacts> StudyNodes(const std::vector<RegexNode>& nodes)
{
    std::vector<NodeFacts> facts(nodes.size());
    for (size_t n = 0; n < nodes.size(); ++n) {
        const RegexNode& node = nodes[n];
        NodeFacts& f = facts[n];
        for (int child : node.children) {
            const NodeFacts& c = facts[static_cast<size_t>(child)];
            // A plain minimum would not do here: 0 stands for "no group" and would win over every
            // real number.
            if (c.lowGroup != 0 && (f.lowGroup == 0 || c.lowGroup < f.lowGroup)) {
                f.lowGroup = c.lowGroup;
            }
            f.highGroup = std::max(f.highGroup, c.highGroup);
        }
        if (node.kind == RegexNodeKind::Group && node.index != 0) {
            if (f.lowGroup == 0 || node.index < f.lowGroup) {
                f.lowGroup = node.index;
            }
            f.highGroup = std::max(f.highGroup, node.index);
        }
        switch (node.kind) {
        case RegexNodeKind::Empty:
            f.emitsNothing = true;
            f.canBeEmpty = true;
            break;
        case RegexNodeKind::Char:
        case RegexNodeKind::Any:
        case RegexNodeKind::Class:
            break;
        case RegexNodeKind::Concat:
            // Both start true and are narrowed by each child, so a sequence without children emits
            // nothing and matches the empty text.
            f.emitsNothing = true;
            f.canBeEmpty = true;
            for (int child : node.children) {
                f.emitsNothing = f.emitsNothing && facts[static_cast<size_t>(child)].emitsNothing;
                f.canBeEmpty = f.canBeEmpty && facts[static_cast<size_t>(child)].canBeEmpty;
            }
            break;
        case RegexNodeKind::Alternation:
            for (int child : node.children) {
                f.canBeEmpty = f.canBeEmpty || facts[static_cast<size_t>(child)].canBeEmpty;
            }
            break;
        case RegexNodeKind::Group:
            // A capturing group still emits its two Saves around an empty body, so only a group
            // with index 0 can vanish.
            f.emitsNothing = node.index == 0 && facts[static_cast<size_t>(node.children[0])].emitsNothing;
            f.canBeEmpty = facts[static_cast<size_t>(node.children[0])].canBeEmpty;
            break;
        case RegexNodeKind::Repeat:
            // "a{0}" is folded away like a repetition of nothing; EmitNode then returns before it
            // reaches the body.
            f.emitsNothing = node.max == 0 || facts[static_cast<size_t>(node.children[0])].emitsNothing;
            f.canBeEmpty = node.min == 0 || facts[static_cast<size_t>(node.children[0])].canBeEmpty;
            break;
        default:
            f.canBeEmpty = true;  // assertions, lookaheads, back-references
            break;
        }
        // The same count the emitter below arrives at.
        switch (node.kind) {
        case RegexNodeKind::Empty:
            break;
        case RegexNodeKind::Concat:
            for (int child : node.children) {
                f.size = SaturatedAdd(f.size, facts[static_cast<size_t>(child)].size);
            }
            break;
        case RegexNodeKind::Group:
            f.size = SaturatedAdd(facts[static_cast<size_t>(node.children[0])].size, node.index != 0 ? 2 : 0);
            break;
        case RegexNodeKind::Alternation:
            // Each alternative but the last brings a Split before it and a Jump after it: "a|b|c"
            // takes 2 * 2 + 3 = 7 instructions.
            f.size = static_cast<long long>(node.children.size() - 1) * 2;
            for (int child : node.children) {
                f.size = SaturatedAdd(f.size, facts[static_cast<size_t>(child)].size);
            }
            break;
        case RegexNodeKind::Lookahead:
            // The two extra are the Lookahead itself and the Match that ends its body.
            f.size = SaturatedAdd(facts[static_cast<size_t>(node.children[0])].size, 2);
            break;
        case RegexNodeKind::Repeat: {
            if (f.emitsNothing) {
                break;
            }
            const NodeFacts& body = facts[static_cast<size_t>(node.children[0])];
            // One ClearCaptures per copy when the body holds groups; the empty check is a
            // LoopEnter and LoopCheck pair, and the mandatory copies go without it.
            const long long clear = body.lowGroup != 0 ? 1 : 0;
            const long long check = body.canBeEmpty ? 2 : 0;
            f.size = SaturatedTimes(node.min, clear + body.size);
            if (node.max == kRegexUnbounded) {
                // The 2 are the loop's Split and its Jump back. "(a)*" has a body of 3 (Save,
                // Char, Save) and one clear, so 2 + 1 + 0 + 3 = 6.
                f.size = SaturatedAdd(f.size, SaturatedAdd(2 + clear + check, body.size));
            } else if (node.max > node.min) {
                // Each optional copy has a Split of its own and no Jump. "(a){2,4}" takes 2 * (1 +
                // 3) = 8 for the mandatory copies and 2 * (1 + 1 + 3) = 10 for the optional ones,
                // 18 in all.
                f.size = SaturatedAdd(f.size,
                                      SaturatedTimes(node.max - node.min, SaturatedAdd(1 + clear + check, body.size)));
            }
            break;
        }
        default:
            f.size = 1;
            break;
        }
    }
    return facts;
}

// Walks the tree recursively and appends to program.code, patching forward targets once their
// address is known. Once tooBig is set it stays set and further nodes return at once, so the code
// may be cut short and the caller must test the flag before using it. steps is a copy of the
// compile's count, which the caller has to write back.
struct Emitter {
    const std::vector<RegexNode>& nodes;
    const std::vector<NodeFacts>& facts;
    RegexProgram& program;
    long long steps;
    long long maxSteps;
    size_t maxInstructions;
    bool tooBig = false;

    int Pc() const
    {
        return static_cast<int>(program.code.size());
    }
    // Returns the address of the new instruction. When the program is full it returns Pc(), one
    // past the last instruction, which Patch, PatchY and the loops in EmitNode recognise as
    // nothing to patch.
    int Emit(RegexOp op, int x = 0, int y = 0, bool negate = false)
    {
        if (program.code.size() >= maxInstructions) {
            tooBig = true;
            return Pc();
        }
        program.code.push_back(RegexInst{op, negate, x, y});
        return Pc() - 1;
    }
    void Patch(int pc, int x)
    {
        if (pc < Pc()) {
            program.code[pc].x = x;
        }
    }
    void PatchY(int pc, int y)
    {
        if (pc < Pc()) {
            program.code[pc].y = y;
        }
    }

    // One copy of a repeated body. Group g owns slots 2g and 2g + 1, so a body with groups 1 to 3
    // clears slots 2 to 7 and no iteration starts with captures of the one before. The check
    // brackets the body alone, with LoopEnter and LoopCheck naming the same register.
    void EmitIteration(int body, int loopRegister, int lowGroup, int highGroup, bool checkEmpty)
    {
        if (lowGroup != 0) {
            Emit(RegexOp::ClearCaptures, lowGroup * 2, highGroup * 2 + 1);
        }
        if (checkEmpty) {
            Emit(RegexOp::LoopEnter, loopRegister);
        }
        EmitNode(body);
        if (checkEmpty) {
            Emit(RegexOp::LoopCheck, loopRegister);
        }
    }

    void EmitNode(int n)
    {
        // Each visit is charged, so a body that emits little but is copied
        // many times still ends the compile.
        if (tooBig || ++steps > maxSteps) {
            tooBig = true;
            return;
        }
        const RegexNode& node = nodes[n];
        // Has to skip what StudyNodes counted as zero, or the two sizes would differ; the visit
        // has been charged all the same.
        if (facts[static_cast<size_t>(n)].emitsNothing) {
            return;
        }
        switch (node.kind) {
        case RegexNodeKind::Empty:
            break;
        case RegexNodeKind::Char:
            Emit(RegexOp::Char, node.ch);
            break;
        case RegexNodeKind::Any:
            Emit(RegexOp::Any);
            break;
        case RegexNodeKind::Class:
            Emit(RegexOp::Class, node.index);
            break;
        case RegexNodeKind::LineBegin:
            Emit(RegexOp::LineBegin);
            break;
        case RegexNodeKind::LineEnd:
            Emit(RegexOp::LineEnd);
            break;
        case RegexNodeKind::WordBoundary:
            Emit(RegexOp::WordBoundary);
            break;
        case RegexNodeKind::NotWordBoundary:
            Emit(RegexOp::NotWordBoundary);
            break;
        case RegexNodeKind::Backref:
            Emit(RegexOp::Backref, node.index);
            break;
        case RegexNodeKind::Concat:
            for (int child : node.children) {
                EmitNode(child);
            }
            break;
        case RegexNodeKind::Group:
            if (node.index != 0) {
                Emit(RegexOp::Save, node.index * 2);
            }
            EmitNode(node.children[0]);
            if (node.index != 0) {
                Emit(RegexOp::Save, node.index * 2 + 1);
            }
            break;
        case RegexNodeKind::Alternation: {
            // The jumps to the common end wait here until the last alternative is out. "a|b"
            // becomes 0: Split 1, 3; 1: Char a; 2: Jump 4; 3: Char b, with 4 the next free
            // address.
            std::vector<int> jumps;
            for (size_t i = 0; i < node.children.size(); ++i) {
                int split = -1;
                if (i + 1 < node.children.size()) {
                    split = Emit(RegexOp::Split, Pc() + 1, 0);
                }
                EmitNode(node.children[i]);
                if (i + 1 < node.children.size()) {
                    jumps.push_back(Emit(RegexOp::Jump));
                    PatchY(split, Pc());
                }
            }
            for (int jump : jumps) {
                Patch(jump, Pc());
            }
            break;
        }
        case RegexNodeKind::Lookahead: {
            // x is patched to the address after the body's own Match, where the surrounding code
            // goes on. The number in y is taken per emission, so copies of a repeated lookahead
            // each get their own.
            int look = Emit(RegexOp::Lookahead, 0, program.lookaheads++, node.negate);
            EmitNode(node.children[0]);
            Emit(RegexOp::Match);
            Patch(look, Pc());
            break;
        }
        case RegexNodeKind::Repeat: {
            int body = node.children[0];
            const NodeFacts& f = facts[static_cast<size_t>(body)];
            const int lowGroup = f.lowGroup;
            const int highGroup = f.highGroup;
            const bool checkEmpty = f.canBeEmpty;
            // Mandatory copies are simply laid out in a row; the register passed is unused because
            // the empty check is off.
            for (int i = 0; i < node.min && !tooBig; ++i) {
                EmitIteration(body, 0, lowGroup, highGroup, false);
            }
            if (node.max == kRegexUnbounded) {
                // Taken before the body is emitted, so a loop nested in the body gets a different
                // register.
                int loopRegister = checkEmpty ? program.loopRegisters++ : 0;
                // Both targets are filled in below, when the exit is known. "a*" becomes 0: Split
                // 1, 3; 1: Char a; 2: Jump 0, with exit 3; the lazy form swaps the Split's two
                // targets.
                int split = Emit(RegexOp::Split);
                int first = Pc();
                EmitIteration(body, loopRegister, lowGroup, highGroup, checkEmpty);
                Emit(RegexOp::Jump, split);
                int exit = Pc();
                // If the Split did not fit, split equals the size of the code and writing through
                // it would run past the end.
                if (split < exit) {
                    program.code[split].x = node.greedy ? first : exit;
                    program.code[split].y = node.greedy ? exit : first;
                }
            } else if (node.max > node.min) {
                // One register serves all the optional copies.
                int loopRegister = checkEmpty ? program.loopRegisters++ : 0;
                std::vector<int> splits;
                for (int i = node.min; i < node.max && !tooBig; ++i) {
                    splits.push_back(Emit(RegexOp::Split));
                    EmitIteration(body, loopRegister, lowGroup, highGroup, checkEmpty);
                }
                int exit = Pc();
                // Every split leaves to the same exit, so declining one copy declines the rest.
                // "a{1,3}" becomes 0: Char; 1: Split 2, 5; 2: Char; 3: Split 4, 5; 4: Char, with
                // exit 5.
                for (int split : splits) {
                    if (split >= Pc()) {
                        continue;
                    }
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
void CollectLiteral(const std::vector<RegexNode>& nodes, int n, std::wstring& run, std::wstring& best)
{
    // run is the adjacent text still growing and best the longest one closed so far; on a tie the
    // earlier stays. The last run is left open, so the caller must compare it with best itself.
    const RegexNode& node = nodes[n];
    auto close = [&] {
        if (run.size() > best.size()) {
            best = run;
        }
        run.clear();
    };
    switch (node.kind) {
    case RegexNodeKind::Char:
        run.push_back(node.ch);
        break;
    case RegexNodeKind::Concat:
        for (int child : node.children) {
            CollectLiteral(nodes, child, run, best);
        }
        break;
    case RegexNodeKind::Group:
        CollectLiteral(nodes, node.children[0], run, best);
        break;
    case RegexNodeKind::Lookahead:
        // What a positive lookahead needs is in the text too; either way the
        // characters around it stay adjacent.
        if (!node.negate) {
            // The lookahead's text overlaps what follows instead of preceding it, so it gets a run
            // of its own: "a(?=b)bc" must yield "abc", not "abbc".
            std::wstring innerRun;
            std::wstring innerBest;
            CollectLiteral(nodes, node.children[0], innerRun, innerBest);
            if (innerRun.size() > innerBest.size()) {
                innerBest = innerRun;
            }
            if (innerBest.size() > best.size()) {
                best = innerBest;
            }
        }
        break;
    case RegexNodeKind::Empty:
    case RegexNodeKind::LineBegin:
    case RegexNodeKind::LineEnd:
    case RegexNodeKind::WordBoundary:
    case RegexNodeKind::NotWordBoundary:
        break;  // zero width: the characters around it stay adjacent
    case RegexNodeKind::Repeat:
        if (node.min >= 1 && nodes[node.children[0]].kind == RegexNodeKind::Char) {
            wchar_t c = nodes[node.children[0]].ch;
            // An exact count keeps the run going after it; otherwise one copy ends it.
            int copies = node.max == node.min && node.min <= 64 ? node.min : 1;
            // "ab{3}c" gives "abbbc". "ab+c" gives "ab" and then a new run "c", because more b's
            // may stand between them.
            run.append(static_cast<size_t>(copies), c);
            if (copies != node.max) {
                close();
            }
            break;
        }
        // Other repetitions may match nothing or varying text, so what comes before and after need
        // not be adjacent.
        close();
        break;
    default:
        close();
        break;
    }
}

// Characters in sequence, through groups, and nothing else.
bool PlainText(const std::vector<RegexNode>& nodes, int n)
{
    const RegexNode& node = nodes[n];
    switch (node.kind) {
    case RegexNodeKind::Char:
    case RegexNodeKind::Empty:
        return true;
    case RegexNodeKind::Group:
        return PlainText(nodes, node.children[0]);
    case RegexNodeKind::Concat:
        for (int child : node.children) {
            if (!PlainText(nodes, child)) {
                return false;
            }
        }
        return true;
    default:
        return false;
    }
}

// True only when each way into the node begins with LineBegin: "^a|^b" qualifies, "^a|b" does not.
// A sequence is judged by its first child alone, and a repetition counts as not anchored.
bool StartsAnchored(const std::vector<RegexNode>& nodes, int n)
{
    const RegexNode& node = nodes[n];
    switch (node.kind) {
    case RegexNodeKind::LineBegin:
        return true;
    case RegexNodeKind::Concat:
        return !node.children.empty() && StartsAnchored(nodes, node.children[0]);
    case RegexNodeKind::Group:
        return StartsAnchored(nodes, node.children[0]);
    case RegexNodeKind::Alternation:
        for (int child : node.children) {
            if (!StartsAnchored(nodes, child)) {
                return false;
            }
        }
        return true;
    default:
        return false;
    }
}

RegexBuild BuildFromTree(const wchar_t* pattern, size_t length, RegexProgram& program, size_t maxInstructions,
                         RegexTree& tree)
{
    const RegexBuild parsed = ParseRegexTree(pattern, length, program, tree);
    if (parsed != RegexBuild::Ok) {
        return parsed;
    }
    std::vector<RegexNode>& nodes = tree.nodes;
    const int root = tree.root;
    // "[a]" is "a": cheaper to search, and part of the text every match holds.
    for (RegexNode& node : nodes) {
        wchar_t only = 0;
        if (node.kind == RegexNodeKind::Class && SingleMember(program.classes[static_cast<size_t>(node.index)], only)) {
            node.kind = RegexNodeKind::Char;
            node.ch = only;
        }
    }
    const std::vector<NodeFacts> facts = StudyNodes(nodes);
    // Too large is known before a single instruction is emitted.
    if (facts[static_cast<size_t>(root)].size + 1 >
        static_cast<long long>(std::min(maxInstructions, kMaxInstructions))) {
        return RegexBuild::Unsupported;
    }
    Emitter emitter{nodes,           facts,           program,
                    tree.work.steps, tree.work.limit, std::min(maxInstructions, kMaxInstructions)};
    emitter.EmitNode(root);
    emitter.Emit(RegexOp::Match);
    tree.work.steps = emitter.steps;
    if (emitter.tooBig) {
        return RegexBuild::Unsupported;
    }
    // The count above and the emitter agree.
    if (static_cast<long long>(program.code.size()) != facts[static_cast<size_t>(root)].size + 1) {
        return RegexBuild::Unsupported;
    }
    if (!program.hasBackrefs) {
        ThreadOverBookkeeping(program);
    }
    program.code.shrink_to_fit();
    program.classes.shrink_to_fit();
    StudyFirstCharacters(program);

    std::wstring run;
    std::wstring best;
    CollectLiteral(nodes, root, run, best);
    if (run.size() > best.size()) {
        best = run;
    }
    program.requiredLiteral = best;
    program.anchoredStart = StartsAnchored(nodes, root);
    program.literalOnly = PlainText(nodes, root);
    return RegexBuild::Ok;
}

}  // namespace

// Adds to *stepsUsed instead of setting it, on success and failure alike, so the caller must
// initialise it and can total several keywords. The amount is capped at the limit because the
// count can step past it before the emitter stops. Only a result of Ok means the program is
// complete.
RegexBuild BuildRegexProgram(const wchar_t* pattern, size_t length, RegexProgram& program, size_t maxInstructions,
                             long long maxSteps, long long* stepsUsed)
{
    // A program object used before starts empty, with no code, classes or counters carried over.
    program = RegexProgram();
    RegexTree tree;
    tree.work.limit = std::min(maxSteps, kRegexMaxCompileSteps);
    const RegexBuild built = BuildFromTree(pattern, length, program, maxInstructions, tree);
    *stepsUsed += std::min(tree.work.steps, tree.work.limit);
    return built;
}