// Regular-expression keywords: compile and search any pattern on any label
// within the engine's bounds, and give std::wregex's answer where the
// grammar and the library agree.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_cases.h"

// Turns each fuzz input into a pattern and a text, runs the engine's own checks on them, then puts
// the same question to a helper process that answers with std::wregex. Validity is compared first,
// then the match, and a disagreement prints the case and aborts. One helper serves many inputs
// through a pair of pipes; it starts on first need, and is killed and forgotten once it fails or
// is late, so the next case gets a fresh one. Patterns whose shape is known to mislead the library
// are counted instead of compared on the match.
extern char** environ;

namespace {

// The oracle's process and its pipes.
struct Oracle {
    // A positive pid means a helper is running and both descriptors are open; -1 means there is
    // none.
    pid_t pid = -1;
    int toOracle = -1;
    int fromOracle = -1;
};

Oracle g_oracle;
std::string g_oraclePath;
long long g_compared = 0, g_skipped = 0;

// Does nothing when no helper runs. SIGKILL is used because the library may be stuck inside a
// search, and waitpid then reaps the child so that restarts leave no zombies.
void StopOracle()
{
    if (g_oracle.pid > 0) {
        kill(g_oracle.pid, SIGKILL);
        waitpid(g_oracle.pid, nullptr, 0);
        close(g_oracle.toOracle);
        close(g_oracle.fromOracle);
    }
    g_oracle = Oracle();
}

// Fills g_oracle only once the spawn has succeeded, so a failed start leaves it saying that no
// helper runs.
bool StartOracle()
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads requests on descriptor 0 and answers on 1. The file actions run in the order
    // they were added.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(g_oraclePath.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, g_oraclePath.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. If it kept out[1], a dead helper would never show as
    // end of file on the answer pipe.
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        return false;
    }
    g_oracle.pid = pid;
    g_oracle.toOracle = in[1];
    g_oracle.fromOracle = out[0];
    return true;
}

// Writes the length and then the characters, all as 32-bit units: "ab" goes out as 2, 97, 98,
// which is 12 bytes.
bool Send(const std::wstring& text)
{
    std::basic_string<uint32_t> message(1, static_cast<uint32_t>(text.size()));
    for (wchar_t c : text)
        message.push_back(static_cast<uint32_t>(c));
    const char* p = reinterpret_cast<const char*>(message.data());
    size_t left = message.size() * sizeof(uint32_t);
    // A pipe may take only part of the message, so the rest is sent from where the last write
    // stopped.
    while (left > 0) {
        ssize_t put = write(g_oracle.toOracle, p, left);
        if (put <= 0)
            return false;
        p += put;
        left -= static_cast<size_t>(put);
    }
    return true;
}

// 'i', '1', '0', 'e', or 0 when the library took too long or died.
char AskOracle(const std::wstring& pattern, const std::wstring& text)
{
    if (g_oracle.pid <= 0 && !StartOracle())
        return 0;
    if (!Send(pattern) || !Send(text)) {
        StopOracle();
        return 0;
    }
    pollfd wait = {g_oracle.fromOracle, POLLIN, 0};
    char answer = 0;
    // The helper has 60 milliseconds. A dead one also wakes poll, but read then returns 0. A late
    // helper must be stopped, as its answer would otherwise be taken for the next case's.
    if (poll(&wait, 1, 60) != 1 || read(g_oracle.fromOracle, &answer, 1) != 1) {
        StopOracle();
        return 0;
    }
    return answer;
}

bool Contains(const std::wstring& text, const wchar_t* piece) { return text.find(piece) != std::wstring::npos; }

// The library's known wrong answers, each a kind of case it is not asked
// about; the counts are printed at the end.
enum Known { kNoKnown, kLookaheadAnchor, kUnsetGroup, kEquivalence, kKnownKinds };
// Indexed by Known, so the order must follow the enum.
const char* const kKnownNames[kKnownKinds] = {
    "", "anchors inside lookaheads",
    "back-references to a group that may take no part or keep an earlier (or empty) iteration's capture",
    "equivalence classes (the library folds case)"};
long long g_known[kKnownKinds] = {};

// Where each capturing group stands: the library is wrong about a back-reference
// whose group lies under an alternation, a quantifier or a lookahead, where
// the group may take no part ("(a)|b\1"), or an iteration's capture is kept
// when the next iteration does not set it or sets it empty.
struct PatternShape {
    bool backReferences = false;
    bool uncertainGroup = false;
};

// One pass from left to right with a stack of open groups. In "(a)|b\1", group 1 closes
// unquantified and moves to the bottom entry, the bar marks that entry, and the last steps find
// group 1 uncertain and referenced.
PatternShape ShapeOf(const std::wstring& pattern)
{
    struct Open {
        size_t at;
        bool capturing;
        bool lookahead;
        bool hasAlternation;
        std::vector<size_t> groups;  // capturing groups inside, by their start
    };
    PatternShape shape;
    // The bottom entry stands for the whole pattern and is never popped; a stray closing
    // parenthesis is ignored.
    std::vector<Open> open(1, Open{0, false, false, false, {}});
    std::vector<size_t> closedGroups;
    std::vector<bool> groupUncertain;
    std::vector<int> referenced;
    int groupCount = 0;
    std::vector<int> groupNumberAt(pattern.size() + 1, 0);
    for (size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (c == L'\\' && i + 1 < pattern.size()) {
            const wchar_t e = pattern[i + 1];
            if (e >= L'1' && e <= L'9') {
                shape.backReferences = true;
                int n = 0;
                size_t j = i + 1;
                // All following digits belong to the reference, so \12 is group 12. The bound
                // keeps n below a million, far from overflow.
                while (j < pattern.size() && pattern[j] >= L'0' && pattern[j] <= L'9' && n < 100000)
                    n = n * 10 + (pattern[j++] - L'0');
                referenced.push_back(n);
                i = j - 1;
            } else {
                // Skips the escaped character, so "\(" opens no group and "\[" no bracket.
                ++i;
            }
        } else if (c == L'[') {
            // A bracket holds no group: skip to its end as the grammar reads it.
            size_t j = i + 1;
            if (j < pattern.size() && pattern[j] == L'^')
                ++j;
            while (j < pattern.size() && pattern[j] != L']') {
                if (pattern[j] == L'\\')
                    ++j;
                else if (pattern[j] == L'[' && j + 1 < pattern.size() &&
                         (pattern[j + 1] == L':' || pattern[j + 1] == L'.' || pattern[j + 1] == L'=')) {
                    // Jumps to the bracket that ends a named class, so it is not taken for the end
                    // of the whole set. In "[[:a:](]" the parenthesis stays inside the set.
                    const size_t end = pattern.find(std::wstring(1, pattern[j + 1]) + L"]", j + 2);
                    j = end == std::wstring::npos ? pattern.size() : end + 1;
                }
                ++j;
            }
            i = j;
        } else if (c == L'(') {
            const bool special = i + 1 < pattern.size() && pattern[i + 1] == L'?';
            const bool lookahead = special && i + 2 < pattern.size() && (pattern[i + 2] == L'=' || pattern[i + 2] == L'!');
            open.push_back(Open{i, !special, lookahead, false, {}});
            if (!special) {
                ++groupCount;
                groupUncertain.push_back(false);
                // Groups are held by number from 1, hence g - 1 as index. A group is listed in its
                // own entry, so a quantifier right after it marks it too.
                open.back().groups.push_back(static_cast<size_t>(groupCount));
            }
        } else if (c == L'|') {
            open.back().hasAlternation = true;
        } else if (c == L')' && open.size() > 1) {
            Open closed = open.back();
            open.pop_back();
            const size_t next = i + 1;
            const bool quantified = next < pattern.size() &&
                                    (pattern[next] == L'*' || pattern[next] == L'+' || pattern[next] == L'?' ||
                                     pattern[next] == L'{');
            if (closed.hasAlternation || quantified || closed.lookahead) {
                for (size_t g : closed.groups)
                    groupUncertain[g - 1] = true;
            }
            // Handing the groups to the parent lets an outer quantifier reach nested ones: in
            // "((a)b)*\2" the star marks groups 1 and 2.
            open.back().groups.insert(open.back().groups.end(), closed.groups.begin(), closed.groups.end());
        }
    }
    // An alternation at the top, or in a group never closed, reaches every group inside.
    for (const Open& o : open) {
        if (o.hasAlternation) {
            for (size_t g : o.groups)
                groupUncertain[g - 1] = true;
        }
    }
    // Resolved after the scan, since a reference may stand before its group. Numbers without a
    // group are passed over.
    for (int n : referenced) {
        if (n >= 1 && n <= groupCount && groupUncertain[static_cast<size_t>(n - 1)])
            shape.uncertainGroup = true;
    }
    return shape;
}

// Where the grammar and the library part ways on purpose (see the engine's
// tests).
Known KnownDifference(const std::wstring& pattern)
{
    // npos is the largest value, so the minimum is the earliest lookahead, or npos when there is
    // none.
    const size_t look = std::min(pattern.find(L"(?="), pattern.find(L"(?!"));
    if (look != std::wstring::npos) {
        for (const wchar_t* assertion : {L"^", L"\\b", L"\\B"}) {
            // Only positions are compared: in "(?=a)[^b]" the caret of the set counts as well.
            // That costs a comparison but raises no false report.
            const size_t last = pattern.rfind(assertion);
            if (last != std::wstring::npos && last > look)
                return kLookaheadAnchor;
        }
    }
    if (ShapeOf(pattern).uncertainGroup)
        return kUnsetGroup;
    if (Contains(pattern, L"[="))
        return kEquivalence;
    return kNoKnown;
}

// Does not return: the abort is what tells the fuzzer to keep the input. Characters outside
// printable ASCII appear as code numbers.
void Report(const char* what, const std::wstring& pattern, const std::wstring& text)
{
    fprintf(stderr, "%s\n  pattern:", what);
    for (wchar_t c : pattern)
        fprintf(stderr, c >= 32 && c < 127 ? " %c" : " U+%04X", static_cast<unsigned>(c));
    fprintf(stderr, "\n  text:");
    for (wchar_t c : text)
        fprintf(stderr, c >= 32 && c < 127 ? " %c" : " U+%04X", static_cast<unsigned>(c));
    fprintf(stderr, "\n");
    abort();
}

} // namespace

// libFuzzer calls this once before the first input. Without the environment variable, the helper
// is looked for beside the fuzzer's own executable.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* given = getenv("LOWPANE_REGEX_ORACLE");
    if (given) {
        g_oraclePath = given;
    } else {
        std::string self = (*argv)[0];
        const size_t slash = self.rfind('/');
        g_oraclePath = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/regex_oracle";
    }
    (void)argc;
    // Writing to a helper that has died then makes write fail, which Send reports, instead of
    // ending the fuzzer.
    signal(SIGPIPE, SIG_IGN);
    atexit([] {
        if (g_compared + g_skipped > 0)
            fprintf(stderr, "regex oracle: %lld cases compared with std::wregex, %lld left out\n", g_compared,
                    g_skipped);
        for (int k = 1; k < kKnownKinds; ++k) {
            if (g_known[k] > 0)
                fprintf(stderr, "regex oracle: %lld not compared, a known wrong answer of the library: %s\n",
                        g_known[k], kKnownNames[k]);
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzcases::TextPair pair = fuzzcases::SplitPair(data, size, 1023, 511);
    std::string failure;
    // These checks need no library, so they run even when the oracle is switched off.
    const int ours = fuzzcases::CheckRegex(pair.first, pair.second, &failure);
    if (!failure.empty())
        Report(failure.c_str(), pair.first, pair.second);
    // -1 means the engine gave up within its budget, which leaves no answer to compare.
    if (ours == -1 || getenv("LOWPANE_NO_ORACLE")) {
        ++g_skipped;
        return 0;
    }
    const char library = AskOracle(pair.first, pair.second);
    if (library == 0 || library == 'e' || library == 's' || Contains(pair.first, L"\\c")) {
        ++g_skipped;
        return 0;
    }
    // Both sides must agree on validity. This comes before the known differences, which excuse
    // only match answers.
    if ((library == 'i') != (ours == -2))
        Report(ours == -2 ? "the library accepts what the engine refuses" : "the engine accepts what the library refuses",
               pair.first, pair.second);
    // Here the library has refused the pattern too, so the case counts as compared.
    if (ours == -2) {
        ++g_compared;
        return 0;
    }
    const Known known = KnownDifference(pair.first);
    if (known != kNoKnown) {
        ++g_known[known];
        return 0;
    }
    // Only '1' or '0' is left from the library, and 1 or 0 from the engine.
    if ((library == '1') != (ours == 1))
        Report(ours == 1 ? "the engine matches where the library does not" : "the library matches where the engine does not",
               pair.first, pair.second);
    ++g_compared;
    return 0;
}
