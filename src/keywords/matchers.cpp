#include "keywords/matchers.h"

#include <wchar.h>
#include <windows.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "keywords/keyword_decode.h"
#include "keywords/keyword_notices.h"
#include "keywords/regex_keywords.h"
#include "keywords/text_index.h"
#include "keywords/wildcard.h"
#include "regex/regex.h"
#include "system/program_names.h"
#include "system/system_state.h"

static const wchar_t* EntryAt(const wchar_t* entries, int index)
{
    return entries + static_cast<size_t>(index) * kKeywordEntryLength;
}

// ----- The kept keyword set.

// One kind's file of the current set as read, decoded and compiled. Passes
// hold it while they use it, so a pass started inside another (from a
// message loop) cannot free what the outer one is walking.
struct KeywordKindData {
    int references = 0;
    std::wstring path;
    int present = 0;
    KeywordFileContent content;
    std::vector<std::wstring> keywords;   // plain and wildcard: the entries that can hit, in file order
    RegexKeywordFile regexFile;           // regular expressions: one per entry, null where skipped
    std::vector<uint32_t> singles;        // plain keywords of one character, as bits
    TextIndex index;                      // the texts that rule keywords in
    std::vector<int> always;              // keywords no text rules in: always tried
    unsigned long long readTime = 0;  // when the bytes were last read and compared
    unsigned long long folderChanges = 0;  // KeywordFolderChanges() before that read
    // The lines the file could not use, and which of them the user was told of.
    int entries = 0;
    KeywordFileLines lines;
    std::vector<unsigned char> cutShort;  // regular expressions that gave up in a pass
    std::vector<unsigned char> told;      // by entry
    bool toldFileLines = false;           // the over-long lines and those after the last entry
    // Program keywords: the answer for each program asked, while the file stays.
    std::vector<std::pair<std::wstring, int>> programAnswers;

    ~KeywordKindData()
    {
        FreeRegexKeywordFile(&regexFile);
    }
};

namespace {

KeywordKindData* s_kept[kKeywordKinds] = {};
int s_reads[kKeywordKinds] = {};
// Which keywords the label at hand has ruled in (main thread only).
std::vector<unsigned> s_seen;
std::vector<int> s_candidates;
unsigned s_stamp = 0;
// Which index nodes the label at hand has told (main thread only).
std::vector<unsigned> s_nodeMarks;
unsigned s_nodeStamp = 0;

void Release(KeywordKindData* data)
{
    if (data && --data->references == 0) {
        delete data;
    }
}

bool SameFile(const KeywordKindData* kept, const wchar_t* path, int present, const KeywordFileContent& content)
{
    return kept && kept->path == path && kept->present == present &&
           kept->content.unreadable == content.unreadable && kept->content.size == content.size &&
           kept->content.writeTime == content.writeTime && kept->content.bytes == content.bytes;
}

// Time stamps of file systems are as coarse as 2 s.
constexpr unsigned long long kTimeResolution = 2 * 10000000ull;

// Whether the kept data is surely the file as it is, without reading it: a
// missing file still missing, or a file that looks the same (see
// LookAtKeywordFile) and was last written well before it was read, so that
// any later write would have moved its time. Otherwise the bytes are read
// and compared.
bool Settled(const KeywordKindData* kept, const wchar_t* path)
{
    // A file that could not be read is read again until it has been.
    if (!kept || kept->path != path || kept->content.unreadable) {
        return false;
    }
    unsigned long long writeTime = 0;
    const int look = LookAtKeywordFile(path, kept->content, kept->present != 0, kept->folderChanges, &writeTime);
    if (look == 0) {
        return !kept->present;
    }
    return look == 1 && kept->present && writeTime + kTimeResolution < kept->readTime;
}

// The longest run of plain characters of a wildcard pattern: every label it
// covers contains that run.
void AddWildcardText(TextIndex& index, std::vector<int>& always, int owner, const std::wstring& pattern)
{
    size_t bestStart = 0, bestLength = 0;
    for (size_t i = 0; i < pattern.size();) {
        if (pattern[i] == L'*' || pattern[i] == L'?') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < pattern.size() && pattern[j] != L'*' && pattern[j] != L'?') {
            ++j;
        }
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    if (bestLength >= 2) {
        index.Add(owner, pattern.data() + bestStart, bestLength);
    } else {
        always.push_back(owner);
    }
}

// As Windows compares file names: ordinal, each character upper-cased.
std::wstring UpperCased(std::wstring text)
{
    if (!text.empty()) {
        CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    }
    return text;
}

const wchar_t* FileNameOf(const wchar_t* path)
{
    const wchar_t* slash = wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
}

bool UpperProgramMatches(const std::wstring& upperPattern, const std::wstring& upperPath)
{
    const wchar_t* subject = upperPattern.find(L'\\') != std::wstring::npos ? upperPath.c_str()
                                                                             : FileNameOf(upperPath.c_str());
    return WildcardMatch(subject, upperPattern.c_str()) == 1;
}

void Study(KeywordKindData* data, KeywordKind kind, const wchar_t* entries, int count)
{
    if (kind == KeywordKind::Regex) {
        CompileRegexKeywordFile(entries, count, &data->regexFile);
        for (int i = 0; i < count; ++i) {
            const CompiledRegex* regex = data->regexFile.regexes[static_cast<size_t>(i)];
            if (!regex) {
                continue;
            }
            size_t textLength = 0;
            const wchar_t* text = RegexRequiredText(regex, &textLength);
            if (textLength >= 2) {
                data->index.Add(i, text, textLength);
            } else {
                data->always.push_back(i);
            }
        }
        data->index.Build();
        return;
    }
    for (int i = 0; i < count; ++i) {
        const wchar_t* entry = EntryAt(entries, i);
        const size_t length = wcsnlen(entry, kKeywordEntryLength);
        // A blank entry hits nothing of any kind.
        if (length == 0) {
            continue;
        }
        if (kind == KeywordKind::Program) {
            data->keywords.push_back(UpperCased(std::wstring(entry, length)));
            continue;
        }
        const int owner = static_cast<int>(data->keywords.size());
        data->keywords.emplace_back(entry, length);
        if (kind == KeywordKind::Wildcard) {
            AddWildcardText(data->index, data->always, owner, data->keywords.back());
        } else if (length == 1) {
            const unsigned c = static_cast<unsigned>(entry[0]);
            if (c < 0x10000) {
                data->singles.resize(2048, 0);
                data->singles[c >> 5] |= 1u << (c & 31);
            } else {
                data->always.push_back(owner);
            }
        } else {
            data->index.Add(owner, entry, length);
        }
    }
    data->index.Build();
}

// The kind's kept data when its file is unchanged, else new data from the
// file as it is now. Null when memory for it could not be had.
KeywordKindData* Acquire(KeywordKind kind)
{
    const int k = static_cast<int>(kind);
    wchar_t path[kPathCapacity];
    const int havePath = KeywordFilePath(kind, path, kPathCapacity);
    if (havePath && Settled(s_kept[k], path)) {
        ++s_kept[k]->references;
        return s_kept[k];
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // Before the read: a change while it runs is seen at the next look.
    const unsigned long long folderChanges = KeywordFolderChanges();
    KeywordFileContent content;
    int present = 0;
    if (havePath) {
        ++s_reads[k];
        present = ReadKeywordFileContent(path, &content);
        if (present < 0) {
            return nullptr;
        }
    } else {
        path[0] = L'\0';
    }
    if (SameFile(s_kept[k], path, present, content)) {
        // Only its change time or identity moved: the next look needs no read.
        KeepKeywordFileStamp(&s_kept[k]->content, content);
        s_kept[k]->folderChanges = folderChanges;
        s_kept[k]->readTime = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        ++s_kept[k]->references;
        return s_kept[k];
    }
    KeywordKindData* data = new (std::nothrow) KeywordKindData();
    if (!data) {
        return nullptr;
    }
    try {
        data->path = path;
        data->present = present;
        if (present) {
            // Decoding goes through a KeywordBuffer, as reading the file does.
            wchar_t* buffer = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, kKeywordBufferBytes));
            if (!buffer) {
                delete data;
                return nullptr;
            }
            const int count = DecodeKeywordBytes(content.bytes.data(), content.bytes.size(), buffer, &data->lines);
            try {
                data->entries = count;
                data->told.assign(static_cast<size_t>(count), 0);
                data->cutShort.assign(static_cast<size_t>(count), 0);
                Study(data, kind, buffer, count);
            } catch (...) {
                HeapFree(GetProcessHeap(), 0, buffer);
                throw;
            }
            HeapFree(GetProcessHeap(), 0, buffer);
        }
        data->content = std::move(content);
    } catch (...) {
        delete data;
        return nullptr;
    }
    data->readTime = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    data->folderChanges = folderChanges;
    Release(s_kept[k]);
    s_kept[k] = data;
    data->references = 2;  // kept, and held by the pass
    return data;
}

KeywordKindData* Need(KeywordPass* pass, KeywordKind kind)
{
    KeywordKindData*& slot = pass->kinds[static_cast<int>(kind)];
    if (!slot) {
        slot = Acquire(kind);
        if (slot && kind == KeywordKind::Regex) {
            BeginRegexPassShares(&pass->regex, slot->regexFile.searchable);
        }
    }
    return slot;
}

unsigned NextStamp(size_t keywords)
{
    if (s_seen.size() < keywords) {
        s_seen.resize(keywords, 0);
    }
    if (++s_stamp == 0) {
        std::fill(s_seen.begin(), s_seen.end(), 0);
        s_stamp = 1;
    }
    return s_stamp;
}

unsigned NextNodeStamp()
{
    if (++s_nodeStamp == 0) {
        std::fill(s_nodeMarks.begin(), s_nodeMarks.end(), 0);
        s_nodeStamp = 1;
    }
    return s_nodeStamp;
}

int PlainHits(const KeywordKindData* data, const wchar_t* label, size_t length)
{
    if (!data->singles.empty()) {
        for (size_t i = 0; i < length; ++i) {
            const unsigned c = static_cast<unsigned>(label[i]);
            if (c < 0x10000 && ((data->singles[c >> 5] >> (c & 31)) & 1)) {
                return 1;
            }
        }
    }
    for (int owner : data->always) {
        if (wcsstr(label, data->keywords[static_cast<size_t>(owner)].c_str())) {
            return 1;
        }
    }
    return data->index.Find(label, length, s_nodeMarks, NextNodeStamp(), [](int) { return true; }) ? 1 : 0;
}

int WildcardHits(const KeywordKindData* data, const wchar_t* label, size_t length)
{
    for (int owner : data->always) {
        if (WildcardMatch(label, data->keywords[static_cast<size_t>(owner)].c_str())) {
            return 1;
        }
    }
    const unsigned stamp = NextStamp(data->keywords.size());
    return data->index.Find(label, length, s_nodeMarks, NextNodeStamp(),
                            [&](int owner) {
                                if (s_seen[static_cast<size_t>(owner)] == stamp) {
                                    return false;
                                }
                                s_seen[static_cast<size_t>(owner)] = stamp;
                                return WildcardMatch(label, data->keywords[static_cast<size_t>(owner)].c_str()) == 1;
                            })
               ? 1
               : 0;
}

// Each program is read once per process; the pass asks only when the
// program file has a keyword at all.
int ProgramHits(KeywordKindData* data, HWND window)
{
    if (!window || data->keywords.empty()) {
        return 0;
    }
    wchar_t path[kProgramPathCapacity];
    if (!ProgramPathOfWindow(window, path, kProgramPathCapacity)) {
        return 0;
    }
    const std::wstring upperPath = UpperCased(path);
    for (const auto& answer : data->programAnswers) {
        if (answer.first == upperPath) {
            return answer.second;
        }
    }
    int hit = 0;
    for (const std::wstring& pattern : data->keywords) {
        if (UpperProgramMatches(pattern, upperPath)) {
            hit = 1;
            break;
        }
    }
    // Far more programs than a desktop runs; past that it starts over.
    if (data->programAnswers.size() >= 256) {
        data->programAnswers.clear();
    }
    data->programAnswers.emplace_back(upperPath, hit);
    return hit;
}

int RegexHits(KeywordPass* pass, const KeywordKindData* data, const wchar_t* label, size_t length)
{
    // The keywords this label could hit, tried in file order.
    const unsigned stamp = NextStamp(data->regexFile.regexes.size());
    s_candidates.assign(data->always.begin(), data->always.end());
    data->index.Find(label, length, s_nodeMarks, NextNodeStamp(), [&](int owner) {
        if (s_seen[static_cast<size_t>(owner)] != stamp) {
            s_seen[static_cast<size_t>(owner)] = stamp;
            s_candidates.push_back(owner);
        }
        return false;
    });
    std::sort(s_candidates.begin(), s_candidates.end());
    for (int i : s_candidates) {
        // A give-up skips this label for that keyword only.
        if (SearchRegexKeyword(&pass->regex, data->regexFile, i, label, length) == 1) {
            return 1;
        }
    }
    return 0;
}

// The lines of the file that no pass can use, or that gave up in one, not
// told of before: the first of them and how many more, to the sink.
void TellUnusableLines(KeywordKindData* data)
{
    if (!data->present) {
        return;
    }
    int first = 0;
    KeywordLineTrouble firstTrouble = KeywordLineTrouble::InvalidExpression;
    int count = 0;
    auto note = [&](int line, KeywordLineTrouble trouble, int lines) {
        if (first == 0 || line < first) {
            first = line;
            firstTrouble = trouble;
        }
        count += lines;
    };
    const std::vector<RegexSkipped>& skipped = data->regexFile.skipped;
    for (int i = 0; i < data->entries; ++i) {
        const size_t e = static_cast<size_t>(i);
        if (data->told[e]) {
            continue;
        }
        const RegexSkipped why = e < skipped.size() ? skipped[e] : RegexSkipped::No;
        if (why == RegexSkipped::Invalid) {
            note(data->lines.entryLine[i], KeywordLineTrouble::InvalidExpression, 1);
        } else if (why == RegexSkipped::TooCostly || data->cutShort[e]) {
            note(data->lines.entryLine[i], KeywordLineTrouble::TooCostly, 1);
        } else {
            continue;
        }
        data->told[e] = 1;
    }
    if (!data->toldFileLines) {
        data->toldFileLines = true;
        for (int line : data->lines.overLong) {
            note(line, KeywordLineTrouble::OverLong, 1);
        }
        if (data->lines.afterLimit > 0) {
            note(data->lines.firstAfterLimit, KeywordLineTrouble::AfterLimit, data->lines.afterLimit);
        }
    }
    if (count == 0) {
        return;
    }
    KeywordFileNotice notice = {};
    wcsncpy_s(notice.fileName, FileNameOf(data->path.c_str()), _TRUNCATE);
    notice.line = first;
    notice.trouble = firstTrouble;
    notice.others = count - 1;
    SendKeywordNotice(notice);
}

}  // namespace

void BeginKeywordPass(KeywordPass* pass)
{
    BeginKeywordFolderLook();
    for (KeywordKindData*& kind : pass->kinds) {
        kind = nullptr;
    }
    BeginRegexPassShares(&pass->regex, 1);
    KeepRegexScratch();
}

int MatchKeywordPass(KeywordPass* pass, const wchar_t* label, HWND window)
{
    const size_t length = wcslen(label);
    try {
        const KeywordKindData* plain = Need(pass, KeywordKind::Plain);
        if (!plain) {
            return -1;
        }
        if (PlainHits(plain, label, length)) {
            return 1;
        }
        const KeywordKindData* wildcard = Need(pass, KeywordKind::Wildcard);
        if (!wildcard) {
            return -1;
        }
        if (WildcardHits(wildcard, label, length)) {
            return 1;
        }
        const KeywordKindData* regex = Need(pass, KeywordKind::Regex);
        if (!regex) {
            return -1;
        }
        if (RegexHits(pass, regex, label, length)) {
            return 1;
        }
        KeywordKindData* program = Need(pass, KeywordKind::Program);
        if (!program) {
            return -1;
        }
        return ProgramHits(program, window);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void EndKeywordPass(KeywordPass* pass)
{
    ReleaseRegexScratch();
    if (KeywordKindData* regex = pass->kinds[static_cast<int>(KeywordKind::Regex)]) {
        for (size_t i = 0; i < regex->cutShort.size(); ++i) {
            regex->cutShort[i] = regex->cutShort[i] || pass->regex.gaveUp[i];
        }
    }
    for (KeywordKindData*& kind : pass->kinds) {
        if (kind) {
            TellUnusableLines(kind);
        }
        Release(kind);
        kind = nullptr;
    }
}

bool ProgramKeywordMatches(const wchar_t* pattern, const wchar_t* path)
{
    return UpperProgramMatches(UpperCased(pattern), UpperCased(path));
}

int KeywordFileReads(KeywordKind kind)
{
    return s_reads[static_cast<int>(kind)];
}

long long KeywordPassRegexBudget()
{
    return RegexPassShareTotal();
}

size_t KeywordCacheBytes()
{
    size_t bytes = 0;
    for (const KeywordKindData* data : s_kept) {
        if (!data) {
            continue;
        }
        bytes += sizeof *data + data->content.bytes.capacity() + data->regexFile.programBytes + data->index.Bytes() +
                 data->regexFile.regexes.capacity() * sizeof(CompiledRegex*) +
                 data->singles.capacity() * sizeof(uint32_t) + data->lines.overLong.capacity() * sizeof(int) +
                 data->told.capacity() + data->cutShort.capacity() + data->regexFile.skipped.capacity();
        for (const std::wstring& keyword : data->keywords) {
            bytes += sizeof keyword + keyword.capacity() * sizeof(wchar_t);
        }
    }
    return bytes;
}

void DropKeywordCache()
{
    for (KeywordKindData*& data : s_kept) {
        Release(data);
        data = nullptr;
    }
    StopWatchingKeywordFolder();
}
