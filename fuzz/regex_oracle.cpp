// The host's std::wregex, asked by the regular-expression fuzz target in a
// process of its own: the library can hang or overflow its stack on some
// patterns, and the target then only loses its oracle for that one case.
// Requests on stdin: pattern length, pattern units, text length, text units
// (all 32-bit). Answer on stdout: one byte, 'i' invalid, 's' too large for
// the library (its own size limit, no grammar error), '1' match, '0' none,
// 'e' the search raised an error.
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <regex>
#include <string>

namespace {

bool ReadAll(void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t got = read(0, p, size);
        if (got <= 0)
            return false;
        p += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool ReadText(std::wstring& text)
{
    uint32_t length = 0;
    if (!ReadAll(&length, sizeof length) || length > 4096)
        return false;
    std::basic_string<uint32_t> units(length, 0);
    if (length && !ReadAll(&units[0], length * sizeof(uint32_t)))
        return false;
    text.assign(units.begin(), units.end());
    return true;
}

} // namespace

int main()
{
    // Goes with the fuzz target that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::wstring pattern, text;
    while (ReadText(pattern) && ReadText(text)) {
        char answer;
        try {
            std::wregex expression(pattern, std::regex_constants::ECMAScript);
            try {
                answer = std::regex_search(text, expression) ? '1' : '0';
            } catch (const std::regex_error&) {
                answer = 'e';
            }
        } catch (const std::regex_error& error) {
            answer = error.code() == std::regex_constants::error_space ||
                             error.code() == std::regex_constants::error_complexity
                         ? 's'
                         : 'i';
        }
        if (write(1, &answer, 1) != 1)
            return 0;
    }
    return 0;
}
