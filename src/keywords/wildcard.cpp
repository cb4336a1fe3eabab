#include "keywords/wildcard.h"

int WildcardMatch(const wchar_t* text, const wchar_t* pattern)
{
    if (!pattern[0]) {
        return 0;
    }
    // Greedy walk that, on a mismatch, lets the last '*' seen take one more
    // character. Earlier stars never need to be revisited: whatever a later
    // star can cover, it covers from any point the earlier star could reach.
    const wchar_t* star = nullptr;
    const wchar_t* starText = nullptr;
    while (*text) {
        if (*pattern == L'*') {
            star = pattern++;
            starText = text;
        } else if (*pattern && (*pattern == L'?' || *pattern == *text)) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            text = ++starText;
        } else {
            return 0;
        }
    }
    while (*pattern == L'*') {
        ++pattern;
    }
    return *pattern ? 0 : 1;
}
