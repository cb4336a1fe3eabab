// The parse tree of a regular expression: what the parser builds
// and the emitter turns into a program.
#pragma once

#include <stddef.h>

#include <vector>

#include "regex/regex_program.h"

enum class RegexNodeKind {
    Empty,
    Char,
    Any,
    Class,
    Group,
    Concat,
    Alternation,
    Repeat,
    LineBegin,
    LineEnd,
    WordBoundary,
    NotWordBoundary,
    Lookahead,
    Backref
};

// The upper count of a repetition without one.
constexpr int kRegexUnbounded = -1;

struct RegexNode {
    RegexNodeKind kind = RegexNodeKind::Empty;
    wchar_t ch = 0;
    int index = 0;  // class index, group number (0 = not capturing) or back-reference number
    int min = 0;    // repetition
    int max = 0;
    bool greedy = true;
    bool negate = false;  // negative lookahead
    std::vector<int> children;
};

// Children always come before their parent in nodes.
struct RegexTree {
    std::vector<RegexNode> nodes;
    int root = 0;
    RegexCompileWork work;  // its limit set by the caller; charged while parsing, the emitter goes on counting
};

// Reads the whole pattern into tree. The classes go into program.classes;
// program.captureSlots and program.hasBackrefs are set. Unsupported when a
// count is beyond the engine or the compile's work ran over its bound.
RegexBuild ParseRegexTree(const wchar_t* pattern, size_t length, RegexProgram& program, RegexTree& tree);
