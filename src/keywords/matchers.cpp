#include "keywords/matchers.h"

#include <wchar.h>
#include <windows.h>

#include "app/app_state.h"
#include "keywords/wildcard.h"

static const wchar_t* EntryAt(const wchar_t* entries, int index)
{
    return entries + static_cast<size_t>(index) * kKeywordEntryLength;
}

int MatchPlainEntries(const wchar_t* label, const wchar_t* entries, int count)
{
    const size_t labelLength = wcslen(label);
    for (int i = 0; i < count; ++i) {
        const wchar_t* keyword = EntryAt(entries, i);
        const size_t length = wcsnlen(keyword, kKeywordEntryLength);
        if (length == 0 || length > labelLength) {
            continue;
        }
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

static int ReadCurrentFile(KeywordKind kind, wchar_t* buffer)
{
    wchar_t path[kPathCapacity];
    if (!KeywordFilePath(kind, path, kPathCapacity)) {
        return 0;
    }
    return ReadKeywordFile(path, buffer);
}

int MatchPlainKeywords(const wchar_t* label, wchar_t* buffer)
{
    return MatchPlainEntries(label, buffer, ReadCurrentFile(KeywordKind::Plain, buffer));
}

int MatchWildcardKeywords(const wchar_t* label, wchar_t* buffer)
{
    return MatchWildcardEntries(label, buffer, ReadCurrentFile(KeywordKind::Wildcard, buffer));
}

// Null for a blank entry and for one that is no valid expression.
static KeywordRegex* CompileEntry(const wchar_t* entries, int index)
{
    const wchar_t* entry = EntryAt(entries, index);
    const size_t length = wcsnlen(entry, kKeywordEntryLength);
    return length == 0 ? nullptr : CompileKeywordRegex(entry, length);
}

int MatchRegexKeywords(const wchar_t* label, wchar_t* buffer)
{
    const int count = ReadCurrentFile(KeywordKind::Regex, buffer);
    const size_t labelLength = wcslen(label);
    for (int i = 0; i < count; ++i) {
        // An entry that does not compile, or whose search gives up, is skipped.
        KeywordRegex* regex = CompileEntry(buffer, i);
        if (!regex) {
            continue;
        }
        const int found = SearchKeywordRegex(regex, label, labelLength);
        FreeKeywordRegex(regex);
        if (found == 1) {
            return 1;
        }
    }
    return 0;
}

void BeginKeywordPass(KeywordPass* pass)
{
    pass->plain = KeywordKindCache{};
    pass->wildcard = KeywordKindCache{};
    pass->regexLoaded = 0;
    pass->regexCount = 0;
}

static wchar_t* TakeKeywordBuffer()
{
    return static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, kKeywordBufferBytes));
}

static int LoadKind(KeywordKindCache* cache, KeywordKind kind)
{
    if (cache->loaded) {
        return 1;
    }
    cache->entries = TakeKeywordBuffer();
    if (!cache->entries) {
        return 0;
    }
    cache->count = ReadCurrentFile(kind, cache->entries);
    cache->loaded = 1;
    return 1;
}

static int LoadRegexes(KeywordPass* pass)
{
    if (pass->regexLoaded) {
        return 1;
    }
    wchar_t* buffer = TakeKeywordBuffer();
    if (!buffer) {
        return 0;
    }
    const int count = ReadCurrentFile(KeywordKind::Regex, buffer);
    // The compiled expressions own their patterns; the text is not needed after this.
    for (int i = 0; i < count; ++i) {
        KeywordRegex* regex = CompileEntry(buffer, i);
        if (regex) {
            pass->regexes[pass->regexCount++] = regex;
        }
    }
    HeapFree(GetProcessHeap(), 0, buffer);
    pass->regexLoaded = 1;
    return 1;
}

int MatchKeywordPass(KeywordPass* pass, const wchar_t* label)
{
    if (!LoadKind(&pass->plain, KeywordKind::Plain)) {
        return -1;
    }
    if (MatchPlainEntries(label, pass->plain.entries, pass->plain.count)) {
        return 1;
    }
    if (!LoadKind(&pass->wildcard, KeywordKind::Wildcard)) {
        return -1;
    }
    if (MatchWildcardEntries(label, pass->wildcard.entries, pass->wildcard.count)) {
        return 1;
    }
    if (!LoadRegexes(pass)) {
        return -1;
    }
    const size_t labelLength = wcslen(label);
    for (int i = 0; i < pass->regexCount; ++i) {
        // -1 (the search gave up) skips the entry for this label only.
        if (SearchKeywordRegex(pass->regexes[i], label, labelLength) == 1) {
            return 1;
        }
    }
    return 0;
}

static void DropKind(KeywordKindCache* cache)
{
    if (cache->entries) {
        HeapFree(GetProcessHeap(), 0, cache->entries);
    }
    *cache = KeywordKindCache{};
}

void EndKeywordPass(KeywordPass* pass)
{
    DropKind(&pass->plain);
    DropKind(&pass->wildcard);
    for (int i = 0; i < pass->regexCount; ++i) {
        FreeKeywordRegex(pass->regexes[i]);
    }
    pass->regexCount = 0;
    pass->regexLoaded = 0;
}
