// How fuzz inputs become keyword cases, and the checks that need no oracle.
// Shared by the native fuzz targets and the replay of their corpus in the
// test suite, so it uses only the standard library and the engine's headers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "keywords/keyword_decode.h"
#include "regex/regex.h"
#include "keywords/wildcard.h"

namespace fuzzcases {

// Characters outside ASCII that keywords and labels meet, and the ones the
// grammar treats specially (line terminators, spaces, surrogates, digits).
inline wchar_t WideChar(unsigned index)
{
    static const wchar_t kListed[] = {
        0x3042, 0x3041, 0x3096, 0x3093, 0x30A2, 0x30F6, 0x6F22, 0x3001, 0x3002, 0xFF08, 0xFF09, 0xFF0A, 0xFF0B,
        0xFF3B, 0xFF3D, 0xFF5B, 0xFF5D, 0x00E9, 0x00FF, 0x00C0, 0x00A0, 0x3000, 0x2028, 0x2029, 0x0085, 0xFEFF,
        0xFFFD, 0xFFFF, 0x0100, 0x0130, 0x0131, 0x017F, 0x212A, 0x03A3, 0x03C3, 0x0660, 0x0966, 0xFF10, 0xFF21,
        0xFF41, 0x2460, 0x00B2, 0x00BD, 0x2160, 0x1680, 0x2000, 0x200B, 0x180E, 0x00AD, 0x2010, 0x00B7, 0x30FC,
        0xD800, 0xDC00, 0xDBFF, 0xDFFF, 0x0080, 0x009F, 0x00BF, 0x00D7, 0x00F7, 0x4E00, 0x9FFF, 0xAC00,
    };
    const unsigned listed = sizeof kListed / sizeof kListed[0];
    if (index < listed)
        return kListed[index];
    return static_cast<wchar_t>(0x00A0 + (index * 0x1F3u) % 0xFF5Fu);
}

// Bytes to characters in the range 16-bit and 32-bit wchar_t share: an
// ASCII byte stands for itself, 0x80..0xFE picks a character of the table
// above, 0xFF takes the next two bytes as one code unit (little-endian).
// A NUL byte ends the text and is returned in *used.
inline std::wstring DecodeText(const uint8_t* data, size_t size, size_t* used)
{
    std::wstring text;
    size_t i = 0;
    while (i < size && data[i] != 0) {
        const uint8_t b = data[i++];
        if (b < 0x80) {
            text.push_back(static_cast<wchar_t>(b));
        } else if (b < 0xFF) {
            text.push_back(WideChar(b - 0x80u));
        } else if (i + 2 <= size) {
            const unsigned unit = data[i] | (static_cast<unsigned>(data[i + 1]) << 8);
            i += 2;
            // A keyword or label holds no NUL.
            if (unit != 0)
                text.push_back(static_cast<wchar_t>(unit));
        } else {
            i = size;
        }
    }
    *used = i < size ? i + 1 : i;
    return text;
}

struct TextPair {
    std::wstring first;
    std::wstring second;
};

// Two texts separated by a NUL byte, cut to the lengths a keyword (1023) and
// a label (511) can have.
inline TextPair SplitPair(const uint8_t* data, size_t size, size_t firstMost, size_t secondMost)
{
    size_t used = 0;
    TextPair pair;
    pair.first = DecodeText(data, size, &used);
    size_t rest = 0;
    pair.second = DecodeText(data + used, size - used, &rest);
    if (pair.first.size() > firstMost)
        pair.first.resize(firstMost);
    if (pair.second.size() > secondMost)
        pair.second.resize(secondMost);
    return pair;
}

// What a search must always keep to, whatever the expression: an answer
// within one budget, the same answer twice, scratch space given back.
// Returns the answer, or -2 when the expression is no valid one. Sets
// *failure to a description of a broken rule, else leaves it empty.
inline int CheckRegex(const std::wstring& pattern, const std::wstring& text, std::string* failure)
{
    CompiledRegex* regex = CompileRegex(pattern.data(), pattern.size());
    if (!regex)
        return -2;
    long long budget = RegexSearchBudget();
    const int first = SearchRegexWithin(regex, text.data(), text.size(), &budget);
    const long long used = RegexSearchBudget() - budget;
    // A give-up spent a whole budget; asking again would only show the same.
    const int again = first == -1 ? -1 : SearchRegex(regex, text.data(), text.size());
    if (first < -1 || first > 1)
        *failure = "answer out of range";
    else if (first != again)
        *failure = "two searches gave different answers";
    else if (used > RegexSearchBudget())
        *failure = "search overdrew its budget";
    else if (RegexScratchBytes() > 64 * 1024)
        *failure = "scratch space kept after a search";
    else if (RegexLastSearchScratchBytes() > 8 * 1024 * 1024)
        *failure = "scratch space of one search too large";
    else if (RegexBytes(regex) > 1024 * 1024)
        *failure = "compiled expression too large";
    FreeRegex(regex);
    return first;
}

// The wildcard rule exactly as defined (recursive), remembered per position
// pair so that long patterns stay quick.
inline int WildcardReference(const std::wstring& text, const std::wstring& pattern)
{
    if (pattern.empty())
        return 0;
    const size_t columns = pattern.size() + 1;
    std::vector<signed char> memo((text.size() + 1) * columns, -1);
    struct Walk {
        const std::wstring& t;
        const std::wstring& p;
        std::vector<signed char>& memo;
        size_t columns;
        int operator()(size_t i, size_t j)
        {
            signed char& m = memo[i * columns + j];
            if (m >= 0)
                return m;
            int r;
            if (i == t.size()) {
                r = 1;
                for (size_t k = j; k < p.size(); ++k)
                    r = r && p[k] == L'*';
            } else if (j == p.size()) {
                r = 0;
            } else if (p[j] == L'*') {
                r = j + 1 == p.size() || (*this)(i + 1, j) || (*this)(i, j + 1);
            } else if (p[j] == L'?' || p[j] == t[i]) {
                r = (*this)(i + 1, j + 1);
            } else {
                r = 0;
            }
            m = static_cast<signed char>(r);
            return r;
        }
    };
    Walk walk{text, pattern, memo, columns};
    return walk(0, 0);
}

// The keyword-file rules written out plainly: the whole text decoded, then
// translated as text mode does, then cut into entries.
inline std::vector<std::wstring> DecodeReference(const uint8_t* data, size_t size)
{
    std::vector<unsigned> units;
    size_t i = 0;
    int encoding = 0; // 0 bytes, 1 UTF-16LE, 2 UTF-8
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        return {};
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        encoding = 1;
        i = 2;
    } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        encoding = 2;
        i = 3;
    }
    while (i < size) {
        if (encoding == 0) {
            units.push_back(data[i++]);
        } else if (encoding == 1) {
            if (i + 1 >= size)
                break;
            units.push_back(data[i] | (static_cast<unsigned>(data[i + 1]) << 8));
            i += 2;
        } else {
            const unsigned b = data[i];
            unsigned need = 0, lo = 0x80, hi = 0xBF, cp = 0;
            if (b < 0x80) {
                units.push_back(b);
                ++i;
                continue;
            } else if (b >= 0xC2 && b <= 0xDF) {
                need = 1;
                cp = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need = 2;
                cp = b & 0x0F;
                lo = b == 0xE0 ? 0xA0 : 0x80;
                hi = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                need = 3;
                cp = b & 0x07;
                lo = b == 0xF0 ? 0x90 : 0x80;
                hi = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                units.push_back(0xFFFD);
                ++i;
                continue;
            }
            size_t j = i + 1;
            unsigned got = 0;
            while (got < need && j < size && data[j] >= lo && data[j] <= hi) {
                cp = (cp << 6) | (data[j] & 0x3Fu);
                ++j;
                ++got;
                lo = 0x80;
                hi = 0xBF;
            }
            i = j;
            if (got < need) {
                units.push_back(0xFFFD);
            } else if (cp >= 0x10000) {
                units.push_back(0xD800 + ((cp - 0x10000) >> 10));
                units.push_back(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                units.push_back(cp);
            }
        }
    }
    std::wstring text;
    for (size_t k = 0; k < units.size(); ++k) {
        unsigned u = units[k];
        if (u == L'\r' && k + 1 < units.size() && units[k + 1] == L'\n') {
            u = L'\n';
            ++k;
        }
        if (u == 0x1A)
            break;
        text.push_back(static_cast<wchar_t>(u));
    }
    std::vector<std::wstring> entries;
    const size_t most = static_cast<size_t>(kKeywordEntryLength - 1);
    size_t at = 0;
    while (entries.size() < static_cast<size_t>(kKeywordEntries) && at < text.size()) {
        const size_t feed = text.find(L'\n', at);
        const size_t end = feed == std::wstring::npos ? text.size() : feed;
        const size_t next = feed == std::wstring::npos ? text.size() : feed + 1;
        const std::wstring line = text.substr(at, end - at);
        at = next;
        // A line longer than an entry is no keyword.
        if (line.size() > most)
            continue;
        // What a matcher sees: the entry up to its first NUL.
        entries.push_back(line.substr(0, line.find(L'\0')));
        // The line feed after a line that fills an entry is an empty entry of its own.
        if (line.size() == most && feed != std::wstring::npos && entries.size() < static_cast<size_t>(kKeywordEntries))
            entries.push_back(std::wstring());
    }
    return entries;
}

// The decoder against the plain rules; empty when they agree.
inline std::string CheckDecoder(const uint8_t* data, size_t size)
{
    // Left as it is between cases: the decoder owes no clean buffer.
    static std::vector<wchar_t> buffer(static_cast<size_t>(kKeywordEntries) * kKeywordEntryLength);
    const int count = DecodeKeywordBytes(data, size, buffer.data());
    const std::vector<std::wstring> expected = DecodeReference(data, size);
    if (count < 0 || count > kKeywordEntries)
        return "entry count out of range";
    if (static_cast<size_t>(count) != expected.size())
        return "entry count differs from the rules: " + std::to_string(count) + " for " +
               std::to_string(expected.size());
    for (int e = 0; e < count; ++e) {
        const wchar_t* entry = buffer.data() + static_cast<size_t>(e) * kKeywordEntryLength;
        size_t length = 0;
        while (length < static_cast<size_t>(kKeywordEntryLength) && entry[length])
            ++length;
        if (length == static_cast<size_t>(kKeywordEntryLength))
            return "entry without its terminator";
        if (std::wstring(entry, length) != expected[static_cast<size_t>(e)])
            return "entry " + std::to_string(e) + " differs from the rules";
    }
    return std::string();
}

inline std::string CheckWildcard(const std::wstring& text, const std::wstring& pattern)
{
    const int fast = WildcardMatch(text.c_str(), pattern.c_str());
    const int expected = WildcardReference(text, pattern);
    return fast == expected ? std::string() : "wildcard answer differs from the rule";
}

} // namespace fuzzcases
