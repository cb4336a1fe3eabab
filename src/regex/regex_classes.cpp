// Character classes: a bracket or class escape resolved once, when its
// keyword is compiled, into a bitmap and ranges; the library's class tables
// built once for the process.
#include "regex/regex_classes.h"

#include <algorithm>
#include <memory>
#include <regex>
#include <utility>
#include <vector>

namespace {

unsigned Unit(wchar_t c)
{
    return static_cast<unsigned>(c);
}

void AddMember(RegexClass& cls, unsigned low, unsigned high)
{
    for (unsigned c = low; c <= high && c < 128; ++c) {
        cls.ascii[c >> 5] |= 1u << (c & 31);
    }
    if (high < 128) {
        return;
    }
    low = std::max(low, 128u);
    // Ranges arrive in ascending order; join a range to the one it touches.
    if (!cls.ranges.empty() && Unit(cls.ranges.back()) + 1 >= low) {
        if (Unit(cls.ranges.back()) < high) {
            cls.ranges.back() = static_cast<wchar_t>(high);
        }
        return;
    }
    cls.ranges.push_back(static_cast<wchar_t>(low));
    cls.ranges.push_back(static_cast<wchar_t>(high));
}

void SetBits(std::vector<uint32_t>& bits, unsigned low, unsigned high)
{
    for (unsigned c = low; c <= high;) {
        if ((c & 31) == 0 && c + 31 <= high) {
            bits[c >> 5] = ~0u;
            c += 32;
        } else {
            bits[c >> 5] |= 1u << (c & 31);
            ++c;
        }
    }
}

size_t HashClass(const RegexClass& cls)
{
    size_t h = cls.negate ? 1469598103u : 2166136261u;
    for (uint32_t word : cls.ascii) {
        h = (h ^ word) * 16777619u;
    }
    for (wchar_t c : cls.ranges) {
        h = (h ^ Unit(c)) * 16777619u;
    }
    return h;
}

bool SameClass(const RegexClass& a, const RegexClass& b)
{
    return a.negate == b.negate && std::equal(a.ascii, a.ascii + 4, b.ascii) && a.ranges == b.ranges;
}

}  // namespace

void AddClassRange(RegexClassParts& parts, wchar_t low, wchar_t high)
{
    parts.ranges.emplace_back(Unit(low), Unit(high));
}

void AddClassEscape(RegexClassParts& parts, wchar_t letter)
{
    if (letter == L'D' || letter == L'S' || letter == L'W') {
        parts.notTables.push_back(RegexEscapeTable(static_cast<wchar_t>(letter - L'A' + L'a')));
    } else {
        parts.tables.push_back(RegexEscapeTable(letter));
    }
}

// Resolves the parts into bits and ranges; a class met before in this
// keyword is shared. Returns its index.
int ResolveClass(RegexClassParts& parts, RegexClassPool& pool, RegexCompileWork& work)
{
    RegexClass cls;
    cls.negate = parts.negate;
    std::sort(parts.ranges.begin(), parts.ranges.end());
    ChargeCompileWork(work, static_cast<long long>(parts.ranges.size()) * 4 + 1);
    if (work.overBudget) {
        return 0;
    }
    if (parts.tables.empty() && parts.notTables.empty()) {
        for (const auto& range : parts.ranges) {
            AddMember(cls, range.first, range.second);
        }
    } else {
        // "[[:d:][:d:]...]" merges each table once.
        for (auto* list : {&parts.tables, &parts.notTables}) {
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
        ChargeCompileWork(work,
                          static_cast<long long>(parts.tables.size() + parts.notTables.size() + 1) * kRegexTableWords);
        if (work.overBudget) {
            return 0;
        }
        std::vector<uint32_t> bits(kRegexTableWords, 0);
        for (const auto& range : parts.ranges) {
            if (range.first < kRegexCharacters) {
                SetBits(bits, range.first, std::min(range.second, kRegexCharacters - 1));
            }
        }
        for (const uint32_t* table : parts.tables) {
            for (unsigned w = 0; w < kRegexTableWords; ++w) {
                bits[w] |= table[w];
            }
        }
        for (const uint32_t* table : parts.notTables) {
            for (unsigned w = 0; w < kRegexTableWords; ++w) {
                bits[w] |= ~table[w];
            }
        }
        for (unsigned c = 0; c < kRegexCharacters;) {
            const uint32_t word = bits[c >> 5];
            if (word == 0 && (c & 31) == 0) {
                c += 32;
                continue;
            }
            if (!((word >> (c & 31)) & 1)) {
                ++c;
                continue;
            }
            unsigned end = c;
            while (end + 1 < kRegexCharacters && ((bits[(end + 1) >> 5] >> ((end + 1) & 31)) & 1)) {
                ++end;
            }
            AddMember(cls, c, end);
            c = end + 1;
        }
        // Only a 32-bit wchar_t reaches past the tables.
        for (const auto& range : parts.ranges) {
            if (range.second >= kRegexCharacters) {
                AddMember(cls, std::max(range.first, kRegexCharacters), range.second);
            }
        }
    }
    const size_t hash = HashClass(cls);
    auto same = pool.byHash.equal_range(hash);
    for (auto it = same.first; it != same.second; ++it) {
        if (SameClass(pool.classes[it->second], cls)) {
            return it->second;
        }
    }
    pool.classes.push_back(std::move(cls));
    const int index = static_cast<int>(pool.classes.size() - 1);
    pool.byHash.emplace(hash, index);
    return index;
}

bool SingleMember(const RegexClass& cls, wchar_t& only)
{
    if (cls.negate) {
        return false;
    }
    int members = 0;
    for (unsigned w = 0; w < 4; ++w) {
        for (unsigned bit = 0; bit < 32; ++bit) {
            if ((cls.ascii[w] >> bit) & 1) {
                only = static_cast<wchar_t>(w * 32 + bit);
                ++members;
            }
        }
    }
    if (cls.ranges.size() == 2 && cls.ranges[0] == cls.ranges[1]) {
        only = cls.ranges[0];
        ++members;
    } else if (!cls.ranges.empty()) {
        return false;
    }
    return members == 1;
}

namespace {

struct TraitTable {
    RegexMask mask;
    std::unique_ptr<uint32_t[]> bits;
};

// The library's traits asked once per character and class; a keyword
// asks only the bits afterwards.
const uint32_t* BuildTraitTable(RegexMask mask)
{
    std::unique_ptr<uint32_t[]> bits(new uint32_t[kRegexTableWords]());
    std::regex_traits<wchar_t> traits;
    for (unsigned c = 0; c < kRegexCharacters; ++c) {
        if (traits.isctype(static_cast<wchar_t>(c), mask)) {
            bits[c >> 5] |= 1u << (c & 31);
        }
    }
    static std::vector<TraitTable> tables;
    tables.push_back(TraitTable{mask, std::move(bits)});
    return tables.back().bits.get();
}

}  // namespace

const uint32_t* RegexTraitTable(RegexMask mask)
{
    static std::vector<std::pair<RegexMask, const uint32_t*>> known;
    for (const auto& entry : known) {
        if (entry.first == mask) {
            return entry.second;
        }
    }
    const uint32_t* table = BuildTraitTable(mask);
    known.emplace_back(mask, table);
    return table;
}

const uint32_t* RegexEscapeTable(wchar_t letter)
{
    static const uint32_t* digit = nullptr;
    static const uint32_t* word = nullptr;
    static const uint32_t* space = nullptr;
    const uint32_t** slot = letter == L'd' ? &digit : letter == L'w' ? &word : &space;
    if (!*slot) {
        std::regex_traits<wchar_t> traits;
        const wchar_t name[] = {letter, 0};
        *slot = RegexTraitTable(traits.lookup_classname(name, name + 1));
    }
    return *slot;
}

bool RegexIsWordChar(wchar_t c)
{
    static const uint32_t* word = RegexEscapeTable(L'w');
    const unsigned u = static_cast<unsigned>(c);
    return u < kRegexCharacters && ((word[u >> 5] >> (u & 31)) & 1);
}

bool RegexClassHas(const RegexClass& cls, wchar_t c)
{
    const unsigned u = static_cast<unsigned>(c);
    bool member;
    if (u < 128) {
        member = (cls.ascii[u >> 5] >> (u & 31)) & 1;
    } else {
        // The last range that starts at or below c.
        size_t low = 0;
        size_t high = cls.ranges.size() / 2;
        while (low < high) {
            const size_t middle = (low + high) / 2;
            if (static_cast<unsigned>(cls.ranges[middle * 2]) <= u) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        member = low > 0 && u <= static_cast<unsigned>(cls.ranges[low * 2 - 1]);
    }
    return member != cls.negate;
}
