// The backtracking search of a compiled expression with back-references, which
// the simulation cannot follow: depth first, in the order the grammar
// prescribes, on a stack of its own (never the machine's for the text), every
// step and every frame kept for later charged to the budget.
#include "regex/regex_search_state.h"

#include <string>
#include <vector>

// Returns 1 when Match is reached, 0 when no choice is left, -1 when the budget ran out. The
// caller must fill this depth's captures and registers beforehand; only the frame stack is cleared
// here. After 1 the captures stay as the match set them, which is how a lookahead hands its groups
// to the run around it. After 0 the unwinding has put back the values found on entry; after -1
// they are left partly changed.
int RunBacktrack(RegexSearch& s, int pc, int pos, size_t depth)
{
    const std::vector<RegexInst>& code = s.program.code;
    // These references are used again after a nested run, so BacktrackLevelAt must keep existing
    // levels in place when it adds a deeper one.
    RegexBacktrackLevel& level = BacktrackLevelAt(s.scratch, depth);
    std::vector<int>& captures = level.captures;
    std::vector<int>& registers = level.registers;
    std::vector<RegexBacktrackFrame>& stack = level.frames;
    stack.clear();
    while (true) {
        bool fail = false;
        const RegexInst& inst = code[pc];
        // These steps push exactly one frame each, paid for with the step; ClearCaptures and
        // Lookahead can push several and charge for themselves below.
        const bool keepsFrame = inst.op == RegexOp::Split || inst.op == RegexOp::Save || inst.op == RegexOp::LoopEnter;
        if (!ChargeSearch(s, StepCost(inst) + (keepsFrame ? kRegexFrameCost : 0))) {
            return -1;
        }
        switch (inst.op) {
        case RegexOp::Char:
        case RegexOp::Any:
        case RegexOp::Class:
            if (pos < s.length && Consumes(s, inst, s.text[pos])) {
                ++pc;
                ++pos;
            } else {
                fail = true;
            }
            break;
        case RegexOp::Jump:
            pc = inst.x;
            break;
        case RegexOp::Split:
            // x is tried first, y waits with the position to resume from. The emitter swaps the
            // two for a lazy repetition, so greed needs no handling here.
            stack.push_back({RegexBacktrackFrame::Choice, inst.y, pos});
            pc = inst.x;
            break;
        case RegexOp::Save:
            stack.push_back({RegexBacktrackFrame::RestoreCapture, inst.x, captures[inst.x]});
            captures[inst.x] = pos;
            ++pc;
            break;
        case RegexOp::ClearCaptures:
            // Charged for the whole span before the first push, though slots already at -1 need no
            // frame: groups 1 to 2 are slots 2 to 5, so four frames.
            if (!ChargeSearch(s, (inst.y - inst.x + 1) * kRegexFrameCost)) {
                return -1;
            }
            for (int slot = inst.x; slot <= inst.y; ++slot) {
                if (captures[slot] != -1) {
                    stack.push_back({RegexBacktrackFrame::RestoreCapture, slot, captures[slot]});
                    captures[slot] = -1;
                }
            }
            ++pc;
            break;
        case RegexOp::LoopEnter:
            stack.push_back({RegexBacktrackFrame::RestoreRegister, inst.x, registers[inst.x]});
            registers[inst.x] = pos;
            ++pc;
            break;
        case RegexOp::LoopCheck:
            // An iteration that consumed nothing must fail, or the loop would never end: for (a*)*
            // at 0 on "b", LoopEnter stores 0, a* takes nothing, and 0 == 0 sends the search back
            // to the loop's exit.
            if (registers[inst.x] == pos) {
                fail = true;
            } else {
                ++pc;
            }
            break;
        case RegexOp::LineBegin:
            if (pos == 0) {
                ++pc;
            } else {
                fail = true;
            }
            break;
        case RegexOp::LineEnd:
            if (pos == s.length) {
                ++pc;
            } else {
                fail = true;
            }
            break;
        case RegexOp::WordBoundary:
        case RegexOp::NotWordBoundary: {
            // At the two ends this asks for -1 and s.length, so IsWordAt has to answer for
            // positions outside the text.
            bool boundary = IsWordAt(s, pos - 1) != IsWordAt(s, pos);
            if (boundary == (inst.op == RegexOp::WordBoundary)) {
                ++pc;
            } else {
                fail = true;
            }
            break;
        }
        case RegexOp::Lookahead: {
            // The body runs on its own, one depth further, and is not
            // backtracked into; captures it makes stay (undoably) when it
            // holds. Copying the registers there and back is charged by size.
            if (!ChargeSearch(
                    s, static_cast<long long>(captures.size() + registers.size()) * 2 + kRegexLookaheadEntryCost)) {
                return -1;
            }
            RegexBacktrackLevel& inner = BacktrackLevelAt(s.scratch, depth + 1);
            inner.captures = captures;
            inner.registers = registers;
            int r = RunBacktrack(s, pc + 1, pos, depth + 1);
            if (r < 0) {
                return -1;
            }
            if ((r == 1) == inst.negate) {
                fail = true;
                break;
            }
            if (!inst.negate) {
                for (size_t slot = 0; slot < captures.size(); ++slot) {
                    if (captures[slot] != inner.captures[slot]) {
                        stack.push_back({RegexBacktrackFrame::RestoreCapture, static_cast<int>(slot), captures[slot]});
                        captures[slot] = inner.captures[slot];
                    }
                }
            }
            // x is just past the body's Match; pos stays, since a lookahead consumes nothing.
            pc = inst.x;
            break;
        }
        case RegexOp::Backref: {
            int from = captures[inst.x * 2];
            int to = captures[inst.x * 2 + 1];
            // A group still open has a start but no end yet: in (a\1) at 0, from is 0 and to is
            // -1, which also counts as empty.
            if (from < 0 || to < from) {  // a group that took no part matches the empty text
                ++pc;
                break;
            }
            int count = to - from;
            // A comparison costs its length.
            if (!ChargeSearch(s, count)) {
                return -1;
            }
            // The length is tested first so that the comparison stays inside the text: with 2
            // characters left, a count of 3 fails unread.
            if (count > s.length - pos ||
                std::char_traits<wchar_t>::compare(s.text + from, s.text + pos, static_cast<size_t>(count)) != 0) {
                fail = true;
                break;
            }
            pos += count;
            ++pc;
            break;
        }
        case RegexOp::Match:
            return 1;
        }
        if (!fail) {
            continue;
        }
        // Undoes newest first, down to the latest choice: a slot that went from -1 to 0 to 4 left
        // frames holding -1 and 0, so it returns to 0, then -1.
        while (true) {
            if (stack.empty()) {
                return 0;
            }
            RegexBacktrackFrame frame = stack.back();
            stack.pop_back();
            if (frame.kind == RegexBacktrackFrame::RestoreCapture) {
                captures[frame.a] = frame.b;
            } else if (frame.kind == RegexBacktrackFrame::RestoreRegister) {
                registers[frame.a] = frame.b;
            } else {
                pc = frame.a;
                pos = frame.b;
                break;
            }
        }
    }
}
