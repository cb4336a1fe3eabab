// Shared by the keyword tests: keyword files written as bytes, entries read back.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.h"
#include "keywords/keyword_files.h"
#include "reference_matchers.h"
#include "support/test_support.h"

// A KeywordBuffer on the heap for a test.
struct TestKeywordBuffer {
    std::vector<wchar_t> block = std::vector<wchar_t>(static_cast<size_t>(kKeywordEntries) * kKeywordEntryLength);
    wchar_t* get() { return block.data(); }
    std::wstring entry(int i) const
    {
        return std::wstring(block.data() + static_cast<size_t>(i) * kKeywordEntryLength);
    }
};

// Entries of a keyword file holding exactly these bytes.
inline std::vector<std::wstring> ReadEntriesOf(const std::string& bytes)
{
    ScratchFolder folder;
    const std::wstring path = folder.file(L"keywords.txt");
    WriteFileBytes(path, bytes);
    TestKeywordBuffer buffer;
    const int count = ReadKeywordFile(path.c_str(), buffer.get());
    std::vector<std::wstring> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back(buffer.entry(i));
    }
    return entries;
}

inline std::wstring CurrentKeywordFilePath(KeywordKind kind)
{
    wchar_t path[kPathCapacity];
    KeywordFilePath(kind, path, kPathCapacity);
    return path;
}

// Writes the current set's file of that kind (after UseProgramFolder).
inline bool WriteKeywordFile(KeywordKind kind, const std::string& bytes)
{
    return WriteFileBytes(CurrentKeywordFilePath(kind), bytes);
}
