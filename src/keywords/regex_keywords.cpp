#include "keywords/regex_keywords.h"

#include <wchar.h>

#include <algorithm>

namespace {

// Search work of one pass: the keywords' own shares and the pool beside
// them. Spent to the last unit they take about 40 ms natively (a unit is
// about 2 ns), so any file's pass stays under 50 ms; a full file's share of
// a line still lets an ordinary line answer 256 labels (a few dozen units each).
constexpr long long kPassShares = 14000000;
constexpr long long kPassPool = 3000000;
// Compile work of one file: spent to the last unit by a file of class-heavy
// lines, about 60 ms natively and 300 ms under Wine; each line of a full file
// is sure of some 58,000 units, a few dozen dense classes.
constexpr long long kFileCompileWork = 60000000;
// Compiled programs of one file together.
constexpr size_t kProgramBytesPerFile = 16u * 1024 * 1024;

}  // namespace

void CompileRegexKeywordFile(const wchar_t* entries, int count, RegexKeywordFile* file)
{
    const long long lines = std::max(1, count);
    const long long workShare = kFileCompileWork / lines;
    const size_t byteShare = kProgramBytesPerFile / static_cast<size_t>(lines);
    long long workLeft = kFileCompileWork;
    file->regexes.reserve(static_cast<size_t>(count));
    file->skipped.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const wchar_t* entry = entries + static_cast<size_t>(i) * kKeywordEntryLength;
        const size_t length = wcsnlen(entry, kKeywordEntryLength);
        // What the lines after this one are sure of stays theirs.
        const long long laterLines = count - i - 1;
        long long work = std::min(RegexCompileBudget(), workLeft - laterLines * workShare);
        const size_t room = kProgramBytesPerFile - file->programBytes - static_cast<size_t>(laterLines) * byteShare;
        CompiledRegex* regex = nullptr;
        RegexSkipped skipped = RegexSkipped::No;
        if (length > 0) {
            const long long allowed = work;
            regex = CompileRegexWithWork(entry, length, room, &work);
            workLeft -= allowed - work;
            skipped = regex ? RegexSkipped::No : RegexSkipped::Invalid;
        }
        if (regex && RegexGivesUp(regex)) {
            FreeRegex(regex);
            regex = nullptr;
            skipped = RegexSkipped::TooCostly;
        }
        file->skipped.push_back(skipped);
        if (regex) {
            file->programBytes += RegexBytes(regex);
            ++file->searchable;
        }
        file->regexes.push_back(regex);
    }
    file->compileWork = kFileCompileWork - workLeft;
}

void FreeRegexKeywordFile(RegexKeywordFile* file)
{
    for (CompiledRegex* regex : file->regexes) {
        FreeRegex(regex);
    }
    file->regexes.clear();
    file->skipped.clear();
    file->programBytes = 0;
    file->searchable = 0;
}

void BeginRegexPassShares(RegexPassShares* shares, int keywords)
{
    shares->share = kPassShares / std::max(1, keywords);
    shares->pool = kPassPool;
    shares->left = kPassShares + kPassPool;
    for (int i = 0; i < kKeywordEntries; ++i) {
        shares->used[i] = 0;
        shares->finished[i] = 0;
        shares->dropped[i] = 0;
        shares->gaveUp[i] = 0;
    }
}

int SearchRegexKeyword(RegexPassShares* shares, const RegexKeywordFile& file, int index, const wchar_t* label,
                       size_t length)
{
    const CompiledRegex* regex = file.regexes[static_cast<size_t>(index)];
    if (!regex) {
        return -1;
    }
    if (shares->dropped[index]) {
        shares->gaveUp[index] = 1;
        return -1;
    }
    const long long ownLeft = std::max(0LL, shares->share - shares->used[index]);
    // Costly lines first in a file would otherwise empty the pool on their
    // first search each, and an ordinary line after them would lose windows.
    const long long available = ownLeft + std::min(shares->pool, shares->finished[index]);
    if (available <= 0) {
        shares->dropped[index] = 1;
        shares->gaveUp[index] = 1;
        return -1;
    }
    long long budget = available;
    const int found = SearchRegexWithin(regex, label, length, &budget);
    const long long used = available - budget;
    shares->used[index] += used;
    shares->pool -= std::max(0LL, used - ownLeft);
    shares->left -= used;
    if (found >= 0) {
        shares->finished[index] += used;
    }
    if (found < 0) {
        shares->gaveUp[index] = 1;
        if (shares->used[index] >= shares->share) {
            shares->dropped[index] = 1;
        }
    }
    return found;
}

long long RegexPassShareTotal()
{
    return kPassShares;
}

long long RegexPassWork()
{
    return kPassShares + kPassPool;
}

long long RegexFileCompileWork()
{
    return kFileCompileWork;
}
