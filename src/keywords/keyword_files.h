// Keyword files beside the executable: one per user, set and kind.
#pragma once

#include <stddef.h>

#include <vector>

// In the order a pass asks them.
enum class KeywordKind { Plain, Wildcard, Regex, Program };
constexpr int kKeywordKinds = 4;

constexpr int kKeywordEntries = 1024;
constexpr int kKeywordEntryLength = 1024;  // characters, terminator included
constexpr size_t kKeywordBufferBytes = sizeof(wchar_t) * kKeywordEntries * kKeywordEntryLength;  // 2 MiB

// The file of that kind for the current user and keyword set. 0 when the
// path does not fit into capacity characters (nothing usable is written then).
int KeywordFilePath(KeywordKind kind, wchar_t* path, size_t capacity);

// A keyword file's first bytes, with its size and last write time. At most
// what 1024 entries of 1023 characters can take (4 bytes each at most, a
// mark and the look-ahead) is read: only over-long lines, which are no
// keywords, can push entries past it.
constexpr size_t kKeywordFileReadLimit = 3 + 4 * static_cast<size_t>(kKeywordEntries) * kKeywordEntryLength + 8;
struct KeywordFileContent {
    std::vector<unsigned char> bytes;
    unsigned long long size = 0;
    unsigned long long writeTime = 0;
};

// 1 when path names a disk file that could be read into content, 0 when
// it cannot be opened or is no disk file (a pipe or a device would block),
// -1 when there was no memory for its bytes.
int ReadKeywordFileContent(const wchar_t* path, KeywordFileContent* content);
