// Character classes: a bracket or class escape resolved once, when its
// expression is compiled, into a bitmap and ranges; the library's class tables
// built once for the process.
#include "regex/regex_classes.h"

#include <wchar.h>

#include <algorithm>
#include <locale>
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

size_t HashParts(const RegexClassParts& parts)
{
    size_t h = parts.negate ? 1469598103u : 2166136261u;
    for (const auto& range : parts.ranges) {
        h = (h ^ range.first) * 16777619u;
        h = (h ^ range.second) * 16777619u;
    }
    for (const auto* list : {&parts.tables, &parts.notTables}) {
        h = (h ^ list->size()) * 16777619u;
        for (const uint32_t* table : *list) {
            h = (h ^ reinterpret_cast<uintptr_t>(table)) * 16777619u;
        }
    }
    return h;
}

bool SameParts(const RegexClassParts& a, const RegexClassParts& b)
{
    return a.negate == b.negate && a.ranges == b.ranges && a.tables == b.tables && a.notTables == b.notTables;
}

// The class's index in the pool, shared with an equal class resolved from other parts.
int AddResolvedClass(RegexClassPool& pool, RegexClass cls)
{
    const size_t hash = HashClass(cls);
    auto same = pool.byHash.equal_range(hash);
    for (auto it = same.first; it != same.second; ++it) {
        if (SameClass(pool.classes[static_cast<size_t>(it->second)], cls)) {
            return it->second;
        }
    }
    pool.classes.push_back(std::move(cls));
    const int index = static_cast<int>(pool.classes.size() - 1);
    pool.byHash.emplace(hash, index);
    return index;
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
// expression is shared. Returns its index.
int ResolveClass(RegexClassParts& parts, RegexClassPool& pool, RegexCompileWork& work)
{
    RegexClass cls;
    cls.negate = parts.negate;
    std::sort(parts.ranges.begin(), parts.ranges.end());
    // "[[:d:][:d:]...]" merges each table once.
    for (auto* list : {&parts.tables, &parts.notTables}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    // A class written again ("[\\W][\\W]...") is the one resolved before, at no cost.
    const size_t partsHash = HashParts(parts);
    auto seen = pool.byParts.equal_range(partsHash);
    for (auto it = seen.first; it != seen.second; ++it) {
        if (SameParts(pool.resolvedParts[static_cast<size_t>(it->second)], parts)) {
            return pool.resolvedIndex[static_cast<size_t>(it->second)];
        }
    }
    ChargeCompileWork(work, static_cast<long long>(parts.ranges.size()) * 4 + 1);
    if (work.overBudget) {
        return 0;
    }
    if (parts.tables.empty() && parts.notTables.empty()) {
        for (const auto& range : parts.ranges) {
            AddMember(cls, range.first, range.second);
        }
    } else {
        // Reading the merged bits into ranges costs about a table's words;
        // merging a table is a plain pass over its words, an eighth of that.
        const long long tables = static_cast<long long>(parts.tables.size() + parts.notTables.size());
        ChargeCompileWork(work, kRegexTableWords + tables * (kRegexTableWords / 8));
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
        // Runs of members, a word at a time where a word is all in or all out.
        unsigned runStart = 0;
        bool inRun = false;
        for (unsigned w = 0; w < kRegexTableWords; ++w) {
            const uint32_t word = bits[w];
            if (word == (inRun ? ~0u : 0u)) {
                continue;
            }
            for (unsigned bit = 0; bit < 32; ++bit) {
                const bool member = (word >> bit) & 1;
                if (member != inRun) {
                    const unsigned c = w * 32 + bit;
                    if (member) {
                        runStart = c;
                    } else {
                        AddMember(cls, runStart, c - 1);
                    }
                    inRun = member;
                }
            }
        }
        if (inRun) {
            AddMember(cls, runStart, kRegexCharacters - 1);
        }
        // Only a 32-bit wchar_t reaches past the tables.
        for (const auto& range : parts.ranges) {
            if (range.second >= kRegexCharacters) {
                AddMember(cls, std::max(range.first, kRegexCharacters), range.second);
            }
        }
    }
    const int index = AddResolvedClass(pool, std::move(cls));
    pool.byParts.emplace(partsHash, static_cast<int>(pool.resolvedParts.size()));
    pool.resolvedParts.push_back(std::move(parts));
    pool.resolvedIndex.push_back(index);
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

// The class names the library knows (upper-case spellings name the same classes).
// The escapes' own names come last, in the order d s w.
const wchar_t* const kClassNames[] = {L"alnum", L"alpha", L"blank", L"cntrl",  L"digit", L"graph", L"lower", L"print",
                                      L"punct", L"space", L"upper", L"xdigit", L"d",     L"s",     L"w"};
constexpr size_t kClassNameCount = sizeof kClassNames / sizeof kClassNames[0];

struct TraitTables {
    RegexMask masks[kClassNameCount];
    uint32_t bits[kClassNameCount][kRegexTableWords];
    const uint32_t* digit;
    const uint32_t* word;
    const uint32_t* space;
};

uint32_t* BuildOneTable(const std::regex_traits<wchar_t>& traits, RegexMask mask, const std::vector<uint16_t>& kindOf,
                        const std::vector<wchar_t>& sample, uint32_t* bits)
{
    std::vector<unsigned char> member(sample.size());
    for (size_t k = 0; k < sample.size(); ++k) {
        member[k] = traits.isctype(sample[k], mask) ? 1 : 0;
    }
    for (unsigned c = 0; c < kRegexCharacters; ++c) {
        if (member[kindOf[c]]) {
            bits[c >> 5] |= 1u << (c & 31);
        }
    }
    return bits;
}

// Every table is built once, before the first expression is compiled, so that
// no compile or search pays for one. The library's traits answer by a
// character's ctype mask (and, for \w, whether it is '_'), so each class is
// asked once per kind of character, not once per character.
TraitTables* BuildTraitTables()
{
    std::unique_ptr<TraitTables> tables(new TraitTables());
    std::regex_traits<wchar_t> traits;
    const std::ctype<wchar_t>& ctype = std::use_facet<std::ctype<wchar_t>>(traits.getloc());
    std::vector<wchar_t> all(kRegexCharacters);
    for (unsigned c = 0; c < kRegexCharacters; ++c) {
        all[c] = static_cast<wchar_t>(c);
    }
    std::vector<std::ctype_base::mask> masks(kRegexCharacters);
    ctype.is(all.data(), all.data() + kRegexCharacters, masks.data());
    std::vector<uint16_t> kindOf(kRegexCharacters);
    std::vector<std::ctype_base::mask> kindMask;
    std::vector<wchar_t> sample;
    for (unsigned c = 0; c < kRegexCharacters; ++c) {
        size_t kind = 0;
        while (kind < kindMask.size() && (kindMask[kind] != masks[c] || sample[kind] == L'_')) {
            ++kind;
        }
        if (kind == kindMask.size() || c == L'_') {
            kind = kindMask.size();
            kindMask.push_back(masks[c]);
            sample.push_back(static_cast<wchar_t>(c));
        }
        kindOf[c] = static_cast<uint16_t>(kind);
    }
    for (size_t n = 0; n < kClassNameCount; ++n) {
        const wchar_t* name = kClassNames[n];
        tables->masks[n] = traits.lookup_classname(name, name + wcslen(name), false);
        BuildOneTable(traits, tables->masks[n], kindOf, sample, tables->bits[n]);
    }
    // \d is [[:digit:]] and the same table, so a bracket holding both merges it once.
    const uint32_t** escapes[] = {&tables->digit, &tables->space, &tables->word};
    for (size_t e = 0; e < 3; ++e) {
        size_t first = 0;
        while (tables->masks[first] != tables->masks[kClassNameCount - 3 + e]) {
            ++first;
        }
        *escapes[e] = tables->bits[first];
    }
    return tables.release();
}

TraitTables& Tables()
{
    static TraitTables* tables = BuildTraitTables();
    return *tables;
}

// Built when the program starts; searches ask \b and \B of it without a guard.
const uint32_t* const s_wordTable = Tables().word;

}  // namespace

const uint32_t* RegexTraitTable(RegexMask mask)
{
    const TraitTables& tables = Tables();
    for (size_t n = 0; n < kClassNameCount; ++n) {
        if (tables.masks[n] == mask) {
            return tables.bits[n];
        }
    }
    // No name gives another mask; should one, its table is built now, once.
    static std::vector<std::pair<RegexMask, std::unique_ptr<uint32_t[]>>> others;
    for (const auto& entry : others) {
        if (entry.first == mask) {
            return entry.second.get();
        }
    }
    std::unique_ptr<uint32_t[]> bits(new uint32_t[kRegexTableWords]());
    std::regex_traits<wchar_t> traits;
    for (unsigned c = 0; c < kRegexCharacters; ++c) {
        if (traits.isctype(static_cast<wchar_t>(c), mask)) {
            bits[c >> 5] |= 1u << (c & 31);
        }
    }
    others.emplace_back(mask, std::move(bits));
    return others.back().second.get();
}

const uint32_t* RegexEscapeTable(wchar_t letter)
{
    const TraitTables& tables = Tables();
    return letter == L'd' ? tables.digit : letter == L'w' ? tables.word : tables.space;
}

bool RegexIsWordChar(wchar_t c)
{
    const unsigned u = static_cast<unsigned>(c);
    return u < kRegexCharacters && ((s_wordTable[u >> 5] >> (u & 31)) & 1);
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
