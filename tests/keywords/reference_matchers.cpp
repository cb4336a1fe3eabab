#include "reference_matchers.h"

#include <wchar.h>

#include "app/app_state.h"
#include "keywords/keyword_decode.h"
#include "keywords/wildcard.h"
#include "regex/regex.h"

namespace {

const wchar_t* EntryAt(const wchar_t* entries, int index)
{
    // Entries lie at a fixed stride whatever their text length, so entry 2 starts at 2 *
    // kKeywordEntryLength characters.
    return entries + static_cast<size_t>(index) * kKeywordEntryLength;
}

int ReadCurrentFile(KeywordKind kind, wchar_t* buffer)
{
    wchar_t path[kPathCapacity];
    if (!KeywordFilePath(kind, path, kPathCapacity)) {
        return 0;
    }
    return ReadKeywordFile(path, buffer);
}

// Null for a blank entry and for one that is no valid expression.
CompiledRegex* CompileEntry(const wchar_t* entries, int index)
{
    const wchar_t* entry = EntryAt(entries, index);
    const size_t length = wcsnlen(entry, kKeywordEntryLength);
    return length == 0 ? nullptr : CompileRegex(entry, length);
}

}  // namespace

int ReadKeywordFile(const wchar_t* path, wchar_t* buffer)
{
    KeywordFileContent content;
    // Zero and negative results are treated alike, and the buffer is left untouched for both.
    if (ReadKeywordFileContent(path, &content) <= 0) {
        return 0;
    }
    return DecodeKeywordBytes(content.bytes.data(), content.bytes.size(), buffer);
}

int MatchPlainEntries(const wchar_t* label, const wchar_t* entries, int count)
{
    const size_t labelLength = wcslen(label);
    for (int i = 0; i < count; ++i) {
        const wchar_t* keyword = EntryAt(entries, i);
        const size_t length = wcsnlen(keyword, kKeywordEntryLength);
        // A blank entry must be skipped: with length 0, start would run up to labelLength, where
        // the label's NUL equals keyword[0], and the entry would hit any label.
        if (length == 0 || length > labelLength) {
            continue;
        }
        // The last start tried is labelLength - length. For the label "abcd" and the keyword "cd"
        // that is 2, where the comparison hits. Case matters.
        for (size_t start = 0; start + length <= labelLength; ++start) {
            if (label[start] == keyword[0] && wmemcmp(label + start, keyword, length) == 0) {
                return 1;
            }
        }
    }
    return 0;
}

int MatchWildcardEntries(const wchar_t* label, const wchar_t* entries, int count)
{
    for (int i = 0; i < count; ++i) {
        if (WildcardMatch(label, EntryAt(entries, i))) {
            return 1;
        }
    }
    return 0;
}

int MatchPlainKeywords(const wchar_t* label, wchar_t* buffer)
{
    // The file is read while the arguments are evaluated, so the buffer is filled before
    // MatchPlainEntries looks at it.
    return MatchPlainEntries(label, buffer, ReadCurrentFile(KeywordKind::Plain, buffer));
}

int MatchWildcardKeywords(const wchar_t* label, wchar_t* buffer)
{
    return MatchWildcardEntries(label, buffer, ReadCurrentFile(KeywordKind::Wildcard, buffer));
}

int MatchRegexKeywords(const wchar_t* label, wchar_t* buffer)
{
    const int count = ReadCurrentFile(KeywordKind::Regex, buffer);
    const size_t labelLength = wcslen(label);
    for (int i = 0; i < count; ++i) {
        // An entry that does not compile, or whose search gives up, is skipped.
        CompiledRegex* regex = CompileEntry(buffer, i);
        if (!regex) {
            continue;
        }
        const int found = SearchRegex(regex, label, labelLength);
        FreeRegex(regex);
        if (found == 1) {
            return 1;
        }
    }
    return 0;
}
