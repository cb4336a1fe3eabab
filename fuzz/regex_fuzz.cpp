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

#include "fuzz_cases.h"

extern char** environ;

namespace {

// The oracle's process and its pipes.
struct Oracle {
    pid_t pid = -1;
    int toOracle = -1;
    int fromOracle = -1;
};

Oracle g_oracle;
std::string g_oraclePath;
long long g_compared = 0, g_skipped = 0;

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

bool StartOracle()
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(g_oraclePath.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, g_oraclePath.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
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

bool Send(const std::wstring& text)
{
    std::basic_string<uint32_t> message(1, static_cast<uint32_t>(text.size()));
    for (wchar_t c : text)
        message.push_back(static_cast<uint32_t>(c));
    const char* p = reinterpret_cast<const char*>(message.data());
    size_t left = message.size() * sizeof(uint32_t);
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
    if (poll(&wait, 1, 60) != 1 || read(g_oracle.fromOracle, &answer, 1) != 1) {
        StopOracle();
        return 0;
    }
    return answer;
}

bool Contains(const std::wstring& text, const wchar_t* piece) { return text.find(piece) != std::wstring::npos; }

bool HasBackReference(const std::wstring& pattern)
{
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] == L'\\') {
            if (pattern[i + 1] >= L'1' && pattern[i + 1] <= L'9')
                return true;
            ++i;
        }
    }
    return false;
}

// Where the grammar and the library part ways on purpose (see the engine's
// tests): "\c" escapes, groups that took no part in a back-reference and
// captures reset per iteration, and assertions inside lookaheads that the
// library evaluates against the lookahead's own start.
bool KnownDifference(const std::wstring& pattern)
{
    if (Contains(pattern, L"\\c") || HasBackReference(pattern))
        return true;
    const size_t look = std::min(pattern.find(L"(?="), pattern.find(L"(?!"));
    if (look != std::wstring::npos) {
        for (const wchar_t* assertion : {L"^", L"\\b", L"\\B"}) {
            const size_t last = pattern.rfind(assertion);
            if (last != std::wstring::npos && last > look)
                return true;
        }
    }
    return false;
}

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
    signal(SIGPIPE, SIG_IGN);
    atexit([] {
        if (g_compared + g_skipped > 0)
            fprintf(stderr, "regex oracle: %lld cases compared with std::wregex, %lld left out\n", g_compared,
                    g_skipped);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzcases::TextPair pair = fuzzcases::SplitPair(data, size, 1023, 511);
    std::string failure;
    const int ours = fuzzcases::CheckRegex(pair.first, pair.second, &failure);
    if (!failure.empty())
        Report(failure.c_str(), pair.first, pair.second);
    if (ours == -1 || getenv("LOWPANE_NO_ORACLE")) {
        ++g_skipped;
        return 0;
    }
    const char library = AskOracle(pair.first, pair.second);
    if (library == 0 || library == 'e' || library == 's' || Contains(pair.first, L"\\c")) {
        ++g_skipped;
        return 0;
    }
    if ((library == 'i') != (ours == -2))
        Report(ours == -2 ? "the library accepts what the engine refuses" : "the engine accepts what the library refuses",
               pair.first, pair.second);
    if (ours == -2 || KnownDifference(pair.first)) {
        ++g_compared;
        return 0;
    }
    if ((library == '1') != (ours == 1))
        Report(ours == 1 ? "the engine matches where the library does not" : "the library matches where the engine does not",
               pair.first, pair.second);
    ++g_compared;
    return 0;
}
